#pragma once

#include <QtGlobal>

#include <vector>

// A language of Marlune's interface. Its texts are the catalogue's block at
// German number + offset; everything else that differs between languages
// is in its row (base/languages.cpp).
struct Language
{
    // Added to a text's German number (10000 + offset ...).
    qint16 offset;
    // As the language calls itself: the chooser's item and the menu item,
    // the same in every language.
    const char *name;
    // The object name of its item in the language menu.
    const char *menuObjectName;
    // The read-me beside the program that the "?" menu opens.
    const char *readmeFile;
    // Qt's own texts (file dialogs, Yes/No) for QTranslator; null where
    // Qt's built-in English serves.
    const char *qtTranslation;
};

// Every language, in the order of the chooser and the menu. The first is
// the one the program starts in and falls back to.
const std::vector<Language> &allLanguages();

// The language of that offset, or null when none has it.
const Language *findLanguage(int offset);
