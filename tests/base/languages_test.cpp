// The language table against what each language needs beside it: its
// block of the catalogue, its read-me beside the program and Qt's texts.
#include "base/catalogue.h"
#include "base/languages.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(LanguageTable, EveryLanguageHasItsTextsReadmeAndQtTexts)
{
    const Catalogue &catalogue = Catalogue::builtIn();
    QSet<int> offsets;
    for (const Language &language : allLanguages()) {
        SCOPED_TRACE(language.name);
        EXPECT_FALSE(offsets.contains(language.offset)) << "two languages share a block";
        offsets.insert(language.offset);
        EXPECT_EQ(findLanguage(language.offset), &language);

        // Every German text in this language too.
        for (int n = 10000; n < 11000; ++n)
            EXPECT_TRUE(!catalogue.contains(n) || catalogue.contains(n + language.offset)) << n;

        // Its read-me is shipped beside the program, under the name the
        // catalogue gives it.
        const QString readme = QString::fromUtf8(language.readmeFile);
        EXPECT_GT(QFileInfo(QStringLiteral(MARLUNE_SOURCE_DIR "/docs/readme/") + readme).size(), 0);
        EXPECT_TRUE(QFileInfo(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + readme).isFile());
        EXPECT_EQ(catalogueText(10010, language.offset), readme);

        if (language.qtTranslation) {
            QTranslator texts;
            EXPECT_TRUE(texts.load(QString::fromLatin1(language.qtTranslation),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        }
    }
    EXPECT_EQ(findLanguage(1), nullptr);
}
