#pragma once

#include "base/prompter.h"

#include <QString>

// The catalogue in the language the user chose: what a page, a loader or
// a transfer needs to word its captions and messages.
class Texts
{
public:
    virtual ~Texts() = default;

    // Catalogue text of the German number id in the current language.
    virtual QString catalogueText(int id) const = 0;
};

// Title of every message box of the program.
inline QString messageTitle()
{
    return QStringLiteral("Marlune");
}

// A message box with the program's title.
inline void showMessage(Prompter &prompter, const QString &text, PromptIcon icon)
{
    prompter.message(messageTitle(), text, icon);
}

// A message box with the program's title and a catalogue text.
inline void showText(Prompter &prompter, const Texts &texts, int id, PromptIcon icon)
{
    showMessage(prompter, texts.catalogueText(id), icon);
}
