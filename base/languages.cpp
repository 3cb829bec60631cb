#include "base/languages.h"

const std::vector<Language> &allLanguages()
{
    // A new language: a row here, its block in catalogue.txt and its
    // read-me in docs/readme.
    static const std::vector<Language> languages = {
        {0, "Deutsch", "Sprache_Deutsch", "Readme_Deutsch.txt", "qtbase_de"},
        {1000, "English", "Sprache_English", "Readme_English.txt", nullptr},
        {2000, "Polski", "Sprache_Polski", "Czytaj_polski.txt", "qtbase_pl"},
    };
    return languages;
}

const Language *findLanguage(int offset)
{
    for (const Language &language : allLanguages())
        if (language.offset == offset)
            return &language;
    return nullptr;
}
