// The encoder parameter file "mpeg-1.par".
#include "bootlogo/parfile.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

namespace {

// The text handed to parfileBitRate, the expected line it returns, and what the text must read
// afterwards, since the function takes it by reference and may rewrite it.
struct BitrateCase
{
    const char *bitRateText;
    const char *line19;
    const char *bitRateTextAfter;
};

TEST(Parfile, BitRateLineAndCorrectedText)
{
    // Text that is kept returns with ".0" appended, so "20000000.9" gives "20000000.9.0". Text
    // below 2500000, unreadable text or negative text becomes 2500000. Text above 20000000, "1e8"
    // and "1e999" included, becomes 20000000. "3e6" and "5e6xyz" are kept as written.
    const BitrateCase cases[] = {
        {"10000000", "10000000.0", "10000000"},
        {"1000", "2500000.0", "2500000"},
        {"", "2500000.0", "2500000"},
        {"abcdefgh", "2500000.0", "2500000"},
        {"3e6", "3e6.0", "3e6"},
        {"2500000", "2500000.0", "2500000"},
        {"20000000", "20000000.0", "20000000"},
        {"25000000", "20000000.0", "20000000"},
        {" 1 2 3 4 5 6 7 8", " 1 2 3 4 5 6 7 8.0", " 1 2 3 4 5 6 7 8"},
        // Whole numbers count: just below the lower limit is below it, a
        // fraction above the upper one is not above it.
        {"2499999.9", "2500000.0", "2500000"},
        {"20000000.9", "20000000.9.0", "20000000.9"},
        {"1e8", "20000000.0", "20000000"},
        {"-3e6", "2500000.0", "2500000"},
        {"5e6xyz", "5e6xyz.0", "5e6xyz"},
        {"4e", "2500000.0", "2500000"},
        {"inf", "2500000.0", "2500000"},
        {"1e999", "20000000.0", "20000000"},
        {"\t5000000\n", "\t5000000\n.0", "\t5000000\n"},
    };
    for (const BitrateCase &c : cases) {
        // Names the input in any failure from this iteration.
        SCOPED_TRACE(c.bitRateText);
        QString bitRateText = QString::fromLatin1(c.bitRateText);
        EXPECT_EQ(parfileBitRate(bitRateText), QString::fromLatin1(c.line19));
        // Checks the rewritten text as well as the returned line.
        EXPECT_EQ(bitRateText, QString::fromLatin1(c.bitRateTextAfter));
    }
}

// The parameter file's lines as the reference encoder's format wants them.
const QStringList kExpected = {
    "MPEG-1 Test Sequence, 25 frames/sec", "logo%d", "q%d", "-", "-", "stat.out", "2", "1", "0", "00:00:00:00",
    "12", "3", "1", "0", "720", "576", "8", "3", "RATE", "20",
    "0", "0", "4", "8", "1", "1", "1", "5", "5", "5",
    "WIDTH", "HEIGHT", "0", "0", "1 1 1", "0 0 0", "0 0 0", "0 0 0", "0 0 0", "1",
    "1", "0", "0", "0", "0", "0", "0", "0", "0", "0",
    "2 2 11 11", "1 1 3  3", "1 1 7  7", "1 1 7  7", "1 1 3  3"};

// Builds the expected file from the 55 lines of kExpected, replacing the RATE, WIDTH and HEIGHT
// placeholders, with each line ending in CR LF.
QByteArray expectedFile(const QString &rate, const QString &width, const QString &height)
{
    QByteArray text;
    // `line` is taken by value, so the replacements never change kExpected.
    for (QString line : kExpected) {
        if (line == "RATE")
            line = rate;
        else if (line == "WIDTH")
            line = width;
        else if (line == "HEIGHT")
            line = height;
        text += line.toLatin1() + "\r\n";
    }
    return text;
}

// One writing mode: whether debug prompts appear, the answers queued for them, and the width and
// height lines expected as a result.
struct WriteCase
{
    const char *name;
    bool debug;
    QVariantList answers;
    const char *width;
    const char *height;
};

TEST(Parfile, WritesFiftyFiveLinesInBothModes)
{
    // In the cancelled debug case no answers are queued, so both prompts go unanswered and the
    // width and height lines come out empty.
    const WriteCase cases[] = {
        {"normal", false, {}, "720", "576"},
        {"debug, answered", true, {"704", "560"}, "704", "560"},
        {"debug, cancelled", true, {}, "", ""},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shell for each case keeps prompts and answers from carrying over.
        FakeServices shell;
        shell.debug = c.debug;
        shell.language = 1000;   // the debug prompts stay German
        for (const QVariant &answer : c.answers)
            shell.prompts.answer(answer);
        // A longer file of that name is replaced, not overwritten in part.
        const QString path = shell.programFile("mpeg-1.par");
        // The old file is longer than the new one, so any leftover tail would break the byte
        // comparison.
        ASSERT_TRUE(testfiles::write(path, QByteArray(4000, 'x')));
        // "1000" is below the lower limit, so the file gets 2500000.0 and the returned text is
        // corrected to 2500000.
        const QString bitRateText = writeParfile(path, "1000", askParfileDisplay(shell.prompter(), shell));

        const QByteArray written = testfiles::read(path);
        EXPECT_EQ(written, expectedFile("2500000.0", c.width, c.height));
        // Each of the 55 lines ends in CR LF, including the last.
        EXPECT_EQ(written.count("\r\n"), 55);
        EXPECT_EQ(bitRateText, "2500000");
        const auto &prompts = shell.prompts.prompts();
        if (!c.debug) {
            EXPECT_TRUE(prompts.empty());
            continue;
        }
        // Debug mode asks exactly two input questions, horizontal size first and vertical size
        // second.
        ASSERT_EQ(prompts.size(), 2u);
        for (const auto &prompt : prompts) {
            EXPECT_EQ(prompt.kind, ScriptedPrompter::Kind::Input);
            EXPECT_EQ(prompt.title, "DEBUG MODE");
        }
        EXPECT_EQ(prompts[0].text, QString::fromUtf8("Sichtbare horizontale Größe des Logos:"));
        EXPECT_EQ(prompts[1].text, QString::fromUtf8("Sichtbare vertikale Größe des Logos:"));
    }
}

} // namespace
