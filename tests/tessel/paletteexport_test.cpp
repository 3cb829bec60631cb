/*
 * Checks buildPaletteExport and exportPair on 720×576 pictures. It covers the 768-byte palette,
 * the RAW data (a five-byte header, then one index byte per pixel), where black is placed in the
 * table, the 256-colour limit and the per-row progress texts of both passes. It also checks that
 * drawPair rebuilds an exported picture exactly, and that a failing export replaces a pair whole
 * or not at all.
 */
#include "tessel/paletteexport.h"
#include "tessel/tesselcommands.h"
#include "support/scriptedprompter.h"
#include "support/testfiles.h"
#include "support/tesselfixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessel;
using tesselfixtures::cycling;
using tesselfixtures::distinctColours;

namespace {

// An all-black picture in the 720×576 size that the RAW layout holds.
QImage black()
{
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Copies the whole palette table: 256 entries of three bytes each make 768 bytes.
QByteArray palBytes(const PaletteExport &e)
{
    return QByteArray(reinterpret_cast<const char *>(e.palette.data()), 768);
}

} // namespace

TEST(PaletteExport, AllBlackGivesOneEntryAndZeroIndices)
{
    QStringList status;
    ExportProgress progress;
    // Each pass reports once per picture row, so the two hooks give 2 × 576 texts, palette texts
    // first.
    progress.paletteRow = [&](int count) { status << palettePassStatus(count); };
    progress.rawRow = [&](int p) { status << rawPassStatus(p); };
    const PaletteExport e = buildPaletteExport(black(), progress);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.count, 1);
    // Black is the only colour and also the first pixel, so it owns entry 0 and every unused entry
    // stays zero.
    EXPECT_EQ(palBytes(e), QByteArray(768, '\0'));
    const QByteArray raw(reinterpret_cast<const char *>(e.raw.bytes.data()), RawSize);
    // Five header bytes, then 720 × 576 = 414720 zero indices, all pointing at the black entry.
    EXPECT_EQ(raw, QByteArray("\xD0\x02\x40\x02\xFF", 5) + QByteArray(720 * 576, '\0'));
    ASSERT_EQ(status.size(), 2 * 576);
    // Index 575 is the last palette-pass row and 576 the first RAW-pass row. The RAW count
    // includes the header, so one row gives 5 + 720 = 725 and the last row 5 + 414720 = 414725.
    EXPECT_EQ(status.at(575), "Erzeuge PAL... 1 Farbe");
    EXPECT_EQ(status.at(576), "Erzeuge RAW... 725 Pixel");
    EXPECT_EQ(status.constLast(), "Erzeuge RAW... 414725 Pixel");
    EXPECT_EQ(palettePassStatus(12), "Erzeuge PAL... 12 Farben");
}

// Entries in order of first appearance; black takes the first free entry
// unless it is the very first pixel.
TEST(PaletteExport, PaletteOrderAndBlack)
{
    const QRgb white = qRgb(255, 255, 255);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb none = qRgb(0, 0, 0);
    struct Case
    {
        const char *name;
        QList<QRgb> pixels;
        int count;
        QList<QRgb> entries;        // first entries of the table
        QByteArray firstIndices;    // of the first pixels
    };
    // Count excludes black unless black is the first pixel, and black's entry follows the other
    // colours. In the third case red, blue and white take 0 to 2 and black takes 3.
    const Case cases[] = {
        {"white then black", {white, none}, 1, {white, none}, QByteArray("\0\1\0\1", 4)},
        {"black first owns entry 0", {none, white, red}, 3, {none, white, red}, QByteArray("\0\1\2\0", 4)},
        {"black between colours", {red, none, blue, white}, 3, {red, blue, white, none}, QByteArray("\0\3\1\2", 4)},
        {"repeated colours keep their entry", {blue, red, blue, blue, red}, 2, {blue, red, none}, QByteArray("\0\1\0\0\1", 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteExport e = buildPaletteExport(cycling(c.pixels));
        ASSERT_TRUE(e.ok);
        EXPECT_EQ(e.count, c.count);
        for (int k = 0; k < c.entries.size(); ++k)
            EXPECT_EQ(qRgb(e.palette[3 * k], e.palette[3 * k + 1], e.palette[3 * k + 2]), c.entries.at(k)) << k;
        // Skips the five header bytes to reach the first pixel indices.
        const QByteArray first(reinterpret_cast<const char *>(e.raw.bytes.data()) + 5, c.firstIndices.size());
        EXPECT_EQ(first, c.firstIndices);
    }
}

TEST(PaletteExport, AtMost256Colours)
{
    QList<QRgb> exactly = distinctColours(256);
    EXPECT_TRUE(buildPaletteExport(cycling(exactly)).ok);

    QList<QRgb> oneMore = distinctColours(257);
    EXPECT_FALSE(buildPaletteExport(cycling(oneMore)).ok);

    // 255 colours and black: black takes the last entry.
    QList<QRgb> withBlack = distinctColours(255);
    // Black at position 100 is not counted, so the 255 other colours take entries 0 to 254 and
    // black takes 255. That index is RAW byte 5 + 100.
    withBlack.insert(100, qRgb(0, 0, 0));
    const PaletteExport e = buildPaletteExport(cycling(withBlack));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.count, 255);
    EXPECT_EQ(e.raw.bytes[5 + 100], 255);

    // 256 colours and black seen only before the table filled up: black
    // would find no entry in the RAW pass, so it counts as the 257th.
    QImage picture = cycling(distinctColours(256));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 0));
    EXPECT_FALSE(buildPaletteExport(picture).ok);
}

TEST(PaletteExport, ExportThenLoadRedrawsThePicture)
{
    QTemporaryDir dir;
    QList<QRgb> colours = distinctColours(200);
    colours.insert(50, qRgb(0, 0, 0));
    QImage picture = cycling(colours);
    picture.setPixel(719, 575, qRgb(9, 9, 9));
    ScriptedPrompter prompts;
    ASSERT_TRUE(exportPair(prompts, picture, dir.filePath("x.pal"), dir.filePath("x.raw")));
    // A successful export asks nothing.
    EXPECT_TRUE(prompts.prompts().empty());
    EXPECT_EQ(testfiles::read(dir.filePath("x.pal")).size(), 768);
    EXPECT_EQ(testfiles::read(dir.filePath("x.raw")).size(), 414725);
    QImage drawn;
    // Reads the written pair back in normal mode; the drawn image must match the source pixel for
    // pixel.
    ASSERT_TRUE(drawPair(prompts, {dir.filePath("x.raw"), dir.filePath("x.pal"), {}, ReadingMode::Normal}, drawn));
    EXPECT_EQ(drawn, picture);
}

TEST(PaletteExport, AbortOrFailedWriteLeavesExistingFiles)
{
    QTemporaryDir dir;
    const QString pal = dir.filePath("old.pal");
    const QString raw = dir.filePath("old.raw");
    ASSERT_TRUE(testfiles::write(pal, "old palette"));
    ASSERT_TRUE(testfiles::write(raw, "old raw"));

    ScriptedPrompter tooMany;
    // Too many colours stop the export before any write and show one error prompt, whose text uses
    // CRLF breaks.
    EXPECT_FALSE(exportPair(tooMany, cycling(distinctColours(257)), pal, raw));
    ASSERT_EQ(tooMany.prompts().size(), 1u);
    EXPECT_EQ(tooMany.prompts()[0].title, "Fehler");
    EXPECT_EQ(tooMany.prompts()[0].icon, PromptIcon::Error);
    EXPECT_EQ(tooMany.prompts()[0].text,
              "Abbruch des Vorgangs!\r\n\r\nEs sind nicht mehr als 256 Farben in der PAL Datei möglich!");

    ScriptedPrompter cannotWrite;
    // A PAL path inside a folder that does not exist gives one message naming that path.
    EXPECT_FALSE(exportPair(cannotWrite, black(), dir.filePath("missing/x.pal"), raw));
    ASSERT_EQ(cannotWrite.messages().size(), 1);
    EXPECT_TRUE(cannotWrite.messages()[0].contains("missing/x.pal"));

    // A pair is written whole or not at all: a RAW file that cannot be
    // written leaves the PAL file as it was, or absent.
    ScriptedPrompter rawFails;
    EXPECT_FALSE(exportPair(rawFails, black(), pal, dir.filePath("missing/x.raw")));
    // Runs once over an existing PAL file and once over a new name. The RAW failure must neither
    // change the old contents nor leave the new file.
    EXPECT_FALSE(exportPair(rawFails, black(), dir.filePath("new.pal"), dir.filePath("missing/x.raw")));
    EXPECT_EQ(rawFails.messages().size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("new.pal")));

    EXPECT_EQ(testfiles::read(pal), "old palette");
    EXPECT_EQ(testfiles::read(raw), "old raw");
    // Only old.pal and old.raw remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);   // no temporary files left
}
