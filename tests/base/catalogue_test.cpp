/*
 * Checks the built-in text catalogue: three complete blocks of 130 texts at 10000, 11000 and
 * 12000, with later texts in 10500 onwards present in all three blocks or none. Also checks exact
 * texts per language block, that placeholders and line breaks survive, what the parser drops, and
 * that every line of the bundled file can be parsed.
 */
#include "base/catalogue.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Catalogue, HoldsThreeCompleteBlocksAndNothingElse)
{
    const Catalogue &c = Catalogue::builtIn();
    for (int block : {10000, 11000, 12000})
        for (int n = 0; n < 130; ++n)
            EXPECT_FALSE(c.text(block + n).isEmpty()) << block + n;
    EXPECT_FALSE(c.contains(10130));
    EXPECT_FALSE(c.contains(9999));
    // Texts added later come in all three languages, or not at all.
    int added = 0;
    for (int n = 10500; n < 11000; ++n) {
        const bool german = c.contains(n);
        EXPECT_EQ(c.contains(n + 1000), german) << n;
        EXPECT_EQ(c.contains(n + 2000), german) << n;
        added += german;
    }
    // 390 is three blocks of 130; each added German text brings two more, so 5 added ids give 390
    // + 15 = 405.
    EXPECT_EQ(c.size(), 390 + 3 * added);
}

TEST(Catalogue, TextsAreExactInEveryLanguage)
{
    // language is the offset of the block the id is read in: 0, 1000 or 2000.
    struct Case { int id; int language; const char *text; };
    const Case cases[] = {
        {10060, 1000, "The FTP connection could not be established!"},
        {10056, 0, "abbrechen"},
        {10056, 1000, "Cancel"},
        {10056, 2000, "Kasuj"},
        {10001, 0, "Datei öffnen"},
        {10007, 2000, "Indlamacje Marlune"},
        {10129, 2000, "Czytaj"},
        {10063, 0, "Das Logo konnte nicht geladen werden!\n\nDatei Fehler: vorzeitig angezeigtes "
                   "EndOfFile oder falsche Namenskonvention in der Pfadangabe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(catalogueText(c.id, c.language), QString::fromUtf8(c.text)) << c.id << "+" << c.language;
}

TEST(Catalogue, PlaceholdersAndLineBreaksSurvive)
{
    QString text = catalogueText(10068, 0);
    text.replace(QLatin1String("%1"), QLatin1String("800")).replace(QLatin1String("%2"), QLatin1String("600"));
    const QStringList lines = text.split(u'\n');
    // The empty fourth line comes from a doubled line break in the text.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1String("800x600 Pixel")));
    EXPECT_TRUE(lines.at(3).isEmpty());
}

TEST(Catalogue, ParseSkipsCommentsAndMalformedLines)
{
    // Trace: the comment is skipped and "nonsense" has no tab; "\t7" has no number before its tab,
    // so both are dropped. "6\t" keeps id 6 with an empty text, giving size 2.
    const Catalogue c = Catalogue::parse("# comment\n5\ta\\nb\nnonsense\n\t7\n6\t\n");
    EXPECT_EQ(c.text(5), QStringLiteral("a\nb"));
    EXPECT_TRUE(c.contains(6));
    EXPECT_EQ(c.size(), 2);
}

// A text written over two lines of the file loses its second line without
// a word from the parser: every line is a comment, empty, or a number and
// its text.
TEST(Catalogue, EveryLineOfTheBuiltInFileIsATextOrAComment)
{
    QFile file(QStringLiteral(":/marlune/catalogue.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpression text(QStringLiteral("^\\d+\\t"));
    int number = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        ++number;
        EXPECT_TRUE(line.isEmpty() || line.startsWith(u'#') || text.match(line).hasMatch())
            << "line " << number << ": " << qPrintable(line);
    }
}
