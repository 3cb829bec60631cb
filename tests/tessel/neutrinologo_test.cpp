/*
 * Tests the Neutrino logo pair. It covers how one palette entry is drawn in each reading mode and
 * how RAW and PAL files of any length fill the 720 x 576 surface. It also checks the log drawPair
 * writes, the errors for unreadable inputs and an unwritable log, the readout line and the 24-bit
 * bitmap export. The helpers build a palette and a RAW index sequence whose pixel-to-entry mapping
 * is easy to predict.
 */
#include "tessel/neutrinologo.h"
#include "tessel/tesselcommands.h"
#include "base/fileaccess.h"
#include "support/scriptedprompter.h"
#include "support/testfiles.h"
#include "support/tesselfixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessel;

namespace {

PaletteTable countingPalette()
{
    // Entry k is (k, 255 - k, k / 2), so every entry differs and a colour tells its index: entry 8
    // is (8, 247, 4).
    PaletteTable palette{};
    for (int k = 0; k < 256; ++k) {
        palette[3 * k] = quint8(k);
        palette[3 * k + 1] = quint8(255 - k);
        palette[3 * k + 2] = quint8(k / 2);
    }
    return palette;
}

QByteArray counting256()
{
    QByteArray indices;
    // The bytes 0..255, which rawBytes repeats, so pixel i uses index i mod 256.
    for (int i = 0; i < 256; ++i)
        indices.append(char(i));
    return indices;
}

} // namespace

TEST(NeutrinoLogo, ReadingModesOfOneEntry)
{
    PaletteTable palette{};
    palette[0] = 10;
    palette[1] = 20;
    palette[2] = 30;
    struct Case
    {
        ReadingMode mode;
        QRgb drawn;
    };
    // Reversed swaps red and blue; Inverted takes 255 minus each channel. So (10, 20, 30) draws as
    // (30, 20, 10) and (245, 235, 225).
    const Case cases[] = {
        {ReadingMode::Normal, qRgb(10, 20, 30)},
        {ReadingMode::Reversed, qRgb(30, 20, 10)},
        {ReadingMode::Inverted, qRgb(245, 235, 225)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(paletteColour(palette, 0, c.mode), c.drawn);
        RawPicture raw;
        QImage surface;
        // With a default RawPicture the last pixel is expected in entry 0's colour.
        drawLogo(palette, raw, c.mode, surface);
        EXPECT_EQ(surface.pixel(719, 575), c.drawn);
    }
    // reversedColour puts red in the high byte, giving 0x0A141E. invertedColour puts the inverted
    // red in the low byte, giving 0xE1EBF5.
    EXPECT_EQ(reversedColour(10, 20, 30), 10u * 65536 + 20u * 256 + 30u);
    EXPECT_EQ(invertedColour(10, 20, 30), 245u + 235u * 256 + 225u * 65536);
    unsigned char bytes[4] = {9, 9, 9, 9};
    // splitColour writes the four bytes low byte first and overwrites all four 9s, including the
    // zero top byte.
    splitColour(0x00030201u, bytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(bytes), 4), QByteArray("\x01\x02\x03\x00", 4));
}

TEST(NeutrinoLogo, FilesAreReadAsTheyStand)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("a.raw");
    const QString pal = dir.filePath("a.pal");
    const PaletteTable palette = countingPalette();
    // 768 bytes are 256 entries of three bytes.
    const QByteArray palBytes(reinterpret_cast<const char *>(palette.data()), 768);
    struct Case
    {
        const char *name;
        QByteArray raw;
        QByteArray pal;
        // expected colour of pixel number i (row by row)
        std::function<QRgb(int)> expected;
    };
    const auto entry = [&](int k) { return qRgb(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]); };
    // The first five RAW bytes are a header, skipped whatever they hold, so pixel i comes from
    // byte i + 5. Extra bytes in either file are ignored. Missing RAW bytes read as index 0 and
    // missing PAL entries as black. left(6) keeps entries 0 and 1 only.
    const Case cases[] = {
        {"counting bytes draw entry (p - 5) mod 256", tesselfixtures::rawBytes(counting256()), palBytes,
         [&](int i) { return entry(i % 256); }},
        {"another header draws the same", tesselfixtures::rawBytes(counting256(), "XXXXX"), palBytes,
         [&](int i) { return entry(i % 256); }},
        {"long files are cut", tesselfixtures::rawBytes(counting256()) + "more", palBytes + "more",
         [&](int i) { return entry(i % 256); }},
        {"a short RAW draws the rest with entry 0", tesselfixtures::rawBytes(counting256()).left(5 + 1000), palBytes,
         [&](int i) { return i < 1000 ? entry(i % 256) : entry(0); }},
        {"a 0-byte PAL draws black", tesselfixtures::rawBytes(counting256()), QByteArray(),
         [](int) { return qRgb(0, 0, 0); }},
        {"a short PAL gives black entries", tesselfixtures::rawBytes(counting256()), palBytes.left(6),
         [&](int i) { return i % 256 < 2 ? entry(i % 256) : qRgb(0, 0, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfiles::write(raw, c.raw));
        ASSERT_TRUE(testfiles::write(pal, c.pal));
        ScriptedPrompter prompts;
        QImage surface;
        // No log path is given, and every file length must draw successfully without a single
        // prompt.
        ASSERT_TRUE(drawPair(prompts, {raw, pal, QString(), ReadingMode::Normal}, surface));
        EXPECT_TRUE(prompts.prompts().empty());
        // The samples straddle the 256 wrap, the row end at 720, the short-RAW cut at 1000 and the
        // last pixel, 414719 = 720 * 576 - 1.
        for (int i : {0, 1, 255, 256, 719, 720, 999, 1000, 1001, 414719})
            ASSERT_EQ(surface.pixel(i % 720, i / 720), c.expected(i)) << "pixel " << i;
    }
}

TEST(NeutrinoLogo, LogLines)
{
    QTemporaryDir dir;
    // One name has characters inside Windows-1252 and one outside. The log writes ö as F6 and € as
    // 80, and each character of the other as '?'.
    const QString raw = dir.filePath("lögo€.raw");
    const QString pal = dir.filePath("a\u4E00b\U0001F600.pal");   // outside Windows-1252
    PaletteTable palette = countingPalette();
    palette[0] = 16;
    palette[1] = 32;
    palette[2] = 48;
    ASSERT_TRUE(testfiles::write(raw, tesselfixtures::rawBytes(counting256())));
    ASSERT_TRUE(testfiles::write(pal, QByteArray(reinterpret_cast<const char *>(palette.data()), 768)));
    const QString logPath = dir.filePath("log.txt");
    ScriptedPrompter prompts;
    QImage surface;
    // Drawn reversed: the log still holds the bytes as stored.
    ASSERT_TRUE(drawPair(prompts, {raw, pal, logPath, ReadingMode::Reversed}, surface));

    const QByteArray log = testfiles::read(logPath);
    ASSERT_TRUE(log.endsWith("\r\n"));
    // Dropping the final newline leaves no empty last element. Each line must then end in a
    // carriage return, so the log uses CRLF throughout.
    const QList<QByteArray> lines = log.chopped(1).split('\n');
    // 8 heading lines, one per palette entry, 3 more headings, then one per pixel: 720 * 576 =
    // 414720.
    ASSERT_EQ(lines.size(), 8 + 256 + 3 + 414720);
    for (const QByteArray &line : lines)
        ASSERT_TRUE(line.endsWith('\r'));
    const auto line = [&](int i) { return lines.at(i).chopped(1); };
    EXPECT_EQ(line(0), "Log");
    EXPECT_EQ(line(1), "---");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), "RAW Datei:" + dir.path().toUtf8() + "/l\xF6go\x80.raw");
    EXPECT_EQ(line(4), "PAL Datei:" + dir.path().toUtf8() + "/a?b?.pal");
    EXPECT_EQ(line(6), "RGB Werte aus PAL Datei");
    // Palette lines count from 1, right-aligned to width 2: entry 0 is "Farbe  1" and entry 255
    // outgrows the width as "Farbe 256".
    EXPECT_EQ(line(8), "Farbe  1\tR=16\tG=32\tB=48");
    EXPECT_EQ(line(16), "Farbe  9\tR=8\tG=247\tB=4");
    EXPECT_EQ(line(17), "Farbe 10\tR=9\tG=246\tB=4");
    EXPECT_EQ(line(263), "Farbe 256\tR=255\tG=0\tB=127");
    EXPECT_EQ(line(264), "");
    EXPECT_EQ(line(265), "Gezeichnete RGB Werte f\xFCr RAW Datei");
    EXPECT_EQ(line(266), "");
    // Pixel lines give the RAW byte offset (pixel + 5), the 1-based palette number and the stored
    // colour rather than the reversed one drawn. Pixel 720 sits at offset 725, uses index 208
    // (printed 209) and shows (208, 47, 104).
    EXPECT_EQ(line(267), "Pos(RAW)=5\tFarbe(PAL)=1\tX=0\tY=0\tR=16\tG=32\tB=48");
    EXPECT_EQ(line(268), "Pos(RAW)=6\tFarbe(PAL)=2\tX=1\tY=0\tR=1\tG=254\tB=0");
    EXPECT_EQ(line(267 + 720), "Pos(RAW)=725\tFarbe(PAL)=209\tX=0\tY=1\tR=208\tG=47\tB=104");
    EXPECT_EQ(lines.constLast().chopped(1), "Pos(RAW)=414724\tFarbe(PAL)=256\tX=719\tY=575\tR=255\tG=0\tB=127");
}

TEST(NeutrinoLogo, UnreadableFilesAndUnwritableLogLeaveAnOrderlyMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::write(dir.filePath("a.raw"), QByteArray(10, '\1')));
    // Every PAL entry is 0x7F grey, so the drawn colour is known whatever index a pixel reads.
    ASSERT_TRUE(testfiles::write(dir.filePath("a.pal"), QByteArray(768, '\x7F')));
    QImage surface(720, 576, QImage::Format_RGB32);
    surface.fill(qRgb(1, 2, 3));
    // Set by drawPair's callback argument, which must not run when an input cannot be read.
    bool started = false;

    ScriptedPrompter missing;
    EXPECT_FALSE(drawPair(missing, {dir.filePath("none.raw"), dir.filePath("a.pal"), {}, ReadingMode::Normal},
                           surface, [&] { started = true; }));
    ScriptedPrompter folder;
    EXPECT_FALSE(drawPair(folder, {dir.filePath("a.raw"), dir.path(), {}, ReadingMode::Normal}, surface,
                           [&] { started = true; }));
    EXPECT_FALSE(started);
    // The surface keeps its fill, so a failed read leaves it untouched.
    EXPECT_EQ(surface.pixel(0, 0), qRgb(1, 2, 3));
    for (const ScriptedPrompter *p : {&missing, &folder}) {
        ASSERT_EQ(p->prompts().size(), 1u);
        EXPECT_EQ(p->prompts()[0].title, "Fehler");
        EXPECT_EQ(p->prompts()[0].icon, PromptIcon::Error);
        EXPECT_TRUE(p->prompts()[0].text.startsWith("Die Datei kann nicht gelesen werden:"));
    }

    ScriptedPrompter logFails;
    // The log path lies in a missing folder. The picture is still drawn, but drawPair returns
    // false after exactly one message.
    EXPECT_FALSE(drawPair(logFails, {dir.filePath("a.raw"), dir.filePath("a.pal"), dir.filePath("no/such/log.txt"),
                                      ReadingMode::Normal}, surface));
    ASSERT_EQ(logFails.messages().size(), 1);
    EXPECT_TRUE(logFails.messages()[0].startsWith("Die Log Datei kann nicht geschrieben werden:"));
    EXPECT_EQ(surface.pixel(0, 0), qRgb(0x7F, 0x7F, 0x7F));   // drawn all the same
}

TEST(NeutrinoLogo, ReadoutText)
{
    // The colour prints as upper-case hex pairs, and X and Y are each padded to three characters,
    // so "Y=0" ends in two spaces.
    EXPECT_EQ(readoutText(qRgb(10, 255, 0), 5, 120), "Farbe=0A FF 00  X=5   Y=120");
    EXPECT_EQ(readoutText(qRgb(0, 0, 0), 719, 575), "Farbe=00 00 00  X=719 Y=575");
    EXPECT_EQ(readoutText(qRgb(171, 205, 239), 0, 0), "Farbe=AB CD EF  X=0   Y=0  ");
}

TEST(NeutrinoLogo, BitmapKeepsEveryColour)
{
    const QImage picture = tesselfixtures::cycling(tesselfixtures::distinctColours(300));
    const QByteArray bytes = bitmapFileBytes(picture);
    // 54 bytes of headers, then 3 bytes per pixel with no row padding, since 720 * 3 is a multiple
    // of 4.
    EXPECT_EQ(bytes.size(), 54 + 720 * 576 * 3);
    // Byte 28 holds bits per pixel: 24 for a 300-colour picture that an 8-bit palette could not
    // hold.
    EXPECT_EQ(bytes.at(28), 24);
    const QImage back = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    // The decoded file matches pixel for pixel, so no two colours were merged.
    EXPECT_EQ(back, picture);
}
