/*
 * Tests importBitmap end to end through a ScriptedPrompter. It covers the header's colour-depth
 * warning, the rejection of files that are not bitmaps or cannot be read, colour preservation when
 * palette pictures are scaled, and where the fitting answers place the picture on the 720 x 576
 * surface. Each case writes its bitmap into a temporary folder and queues answers in the order
 * prompts are expected. It then checks the recorded prompts and selected pixels.
 */
#include "tessel/bitmapimport.h"
#include "support/scriptedprompter.h"
#include "support/testfiles.h"
#include "support/tesselfixtures.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessel;

namespace {

const QRgb Orange = qRgb(200, 100, 50);

// Holds one import's prompter and result. A fresh Import per case keeps answers and records from
// leaking between cases.
struct Import
{
    ScriptedPrompter prompts;
    std::optional<QImage> surface;

    // The sequence of prompt kinds lets a test check both how many prompts came and in what order.
    QList<ScriptedPrompter::Kind> kinds() const
    {
        QList<ScriptedPrompter::Kind> k;
        for (const auto &p : prompts.prompts())
            k << p.kind;
        return k;
    }
};

// Every answer is queued before the import starts, since the prompter hands them out in call
// order. ask is passed straight through; false is the command line's way of skipping the colour
// question.
void run(Import &import, const QString &path, const QVariantList &answers, bool ask = true)
{
    for (const QVariant &a : answers)
        import.prompts.answer(a);
    import.surface = importBitmap(import.prompts, path, ask);
}

} // namespace

TEST(BitmapImport, HeaderCheckAndColourQuestion)
{
    QTemporaryDir dir;
    QImage jpeg(64, 48, QImage::Format_RGB32);
    jpeg.fill(Orange);
    ASSERT_TRUE(jpeg.save(dir.filePath("photo.bmp"), "JPEG"));   // a JPEG named .bmp
    using Kind = ScriptedPrompter::Kind;
    struct Case
    {
        const char *name;
        int bits;
        bool asked;
        QString count;
    };
    // Only the 24- and 32-bit cases expect the colour warning. count is 2 to the power of bits as
    // the warning prints it: 2^24 = 16777216.
    const Case cases[] = {
        {"1 bit", 1, false, {}},
        {"8 bits", 8, false, {}},
        {"24 bits", 24, true, "16777216"},
        {"32 bits", 32, true, "4294967296"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("b%1.bmp").arg(c.bits));
        const QByteArray bytes = tesselfixtures::bitmapFile(720, 540, c.bits, Orange);
        // Checks the fixture first: for 32 bits the patched header field must read back even
        // though Qt wrote fewer bits.
        ASSERT_EQ(readBitmapHeader(bytes).bitCount, c.bits);
        ASSERT_TRUE(testfiles::write(path, bytes));
        Import declined;
        // Two Noes cover either order: the colour warning if it comes, otherwise the frame
        // question.
        run(declined, path, {false, false});   // No to whatever comes first
        ASSERT_FALSE(declined.prompts.prompts().empty());
        const auto &first = declined.prompts.prompts()[0];
        if (c.asked) {
            EXPECT_FALSE(declined.surface);
            EXPECT_EQ(declined.kinds(), QList<Kind>({Kind::Question}));
            EXPECT_EQ(first.title, "Hinweis");
            EXPECT_EQ(first.icon, PromptIcon::None);
            EXPECT_EQ(first.text, "Der Header der Bitmap Datei zeigt an, daß " + c.count
                                      + " Farben vorhanden sein könnten.\r\nEs können allerdings nur maximal 256 "
                                        "Farben verarbeitet werden!\r\n\r\nSoll die Bitmap Datei trotzdem geladen werden?");
            // The command line accepts without asking.
            Import unasked;
            run(unasked, path, {false}, false);
            // With ask false the first prompt is already the frame question, so the warning was
            // skipped and the file loaded.
            EXPECT_EQ(unasked.prompts.prompts()[0].text, tesselLogoFitTexts().frameQuestion);
        } else {
            EXPECT_EQ(first.text, tesselLogoFitTexts().frameQuestion);
            ASSERT_TRUE(declined.surface);
            // Only the 8-bit file keeps the exact colour. The fixture's 20 off-colour pixels lie
            // in the bottom row, far from the centre sampled here.
            if (c.bits == 8)
                EXPECT_EQ(declined.surface->pixel(360, 288), Orange);
            else   // dithered to black and white
                EXPECT_NE(declined.surface->pixel(360, 288), qRgb(0, 0, 0));
        }
    }

    Import notBitmap;
    // These answers are never used: the content decides, not the .bmp name, and a single error
    // ends the import.
    run(notBitmap, dir.filePath("photo.bmp"), {true, true});
    EXPECT_FALSE(notBitmap.surface);
    ASSERT_EQ(notBitmap.prompts.prompts().size(), 1u);
    EXPECT_EQ(notBitmap.prompts.prompts()[0].title, "Fehler");
    EXPECT_EQ(notBitmap.prompts.prompts()[0].icon, PromptIcon::Error);
    EXPECT_EQ(notBitmap.prompts.prompts()[0].text, "Das Logo ist keine Bitmap Datei!");
}

TEST(BitmapImport, UndecodableOrUnreadableBitmapIsReported)
{
    QTemporaryDir dir;
    // A BM signature followed by zeros looks like a bitmap but cannot be decoded. The other two
    // paths are a missing file and a folder.
    ASSERT_TRUE(testfiles::write(dir.filePath("broken.bmp"), QByteArray("BM") + QByteArray(60, '\0')));
    for (const QString &path : {dir.filePath("broken.bmp"), dir.filePath("missing.bmp"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        Import import;
        run(import, path, {true, true});
        EXPECT_FALSE(import.surface);
        // Each failure must give exactly one message and no other prompt, so the import stops
        // before any question.
        ASSERT_EQ(import.prompts.messages().size(), 1);
        EXPECT_EQ(import.prompts.prompts().size(), 1u);
        EXPECT_EQ(import.prompts.prompts()[0].title, "Fehler");
    }
}

// The fitting with Tessel's texts: every prompt titled "Hinweis".
// Scaled into the frame, a palette picture keeps exactly its colours (and
// the black of bars and frame): blending would make new ones, beyond the
// 256 a palette holds.
TEST(BitmapImport, ScalingKeepsThePicturesColours)
{
    QTemporaryDir dir;
    QList<QRgb> table;
    // Red is 16i + 15, different for every i, so the 16 entries are distinct, and none is black.
    for (int i = 0; i < 16; ++i)
        table << qRgb(16 * i + 15, 255 - 16 * i, (i * 97) % 256);
    struct Case { QSize size; QVariantList answers; int colours; };
    // For the off-ratio sizes the answers are No to the frame, then Yes to bars. For 720 x 576
    // they are Yes to the frame, then a width of 20. The cut-off is 2 colours for the framed case
    // and 16 otherwise.
    const Case cases[] = {
        {{1024, 576}, {false, true}, 16},       // bars at top and bottom
        {{720, 576}, {true, "20"}, 2},           // a frame of 20
        {{500, 700}, {false, true}, 16},         // bars at left and right
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage picture(c.size, QImage::Format_Indexed8);
        picture.setColorTable(table.mid(0, c.colours));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, uint((x + y / 3) % c.colours));
        const QString path = dir.filePath("palette.bmp");
        ASSERT_TRUE(picture.save(path, "BMP"));
        Import import;
        run(import, path, c.answers);
        ASSERT_TRUE(import.surface);
        QSet<QRgb> seen;
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x)
                seen.insert(import.surface->pixel(x, y) | 0xFF000000u);
        QSet<QRgb> expected(table.begin(), table.begin() + c.colours);
        // Each case adds bars or a frame, so black is expected although no table entry is black.
        expected.insert(qRgb(0, 0, 0));
        EXPECT_EQ(seen, expected);
    }
}

TEST(BitmapImport, Fitting)
{
    QTemporaryDir dir;
    // Writes an orange 8-bit bitmap named by its size. At 8 bits there is no colour warning, so
    // only fitting prompts follow.
    const auto bitmap = [&](int w, int h) {
        const QString path = dir.filePath(QStringLiteral("%1x%2.bmp").arg(w).arg(h));
        testfiles::write(path, tesselfixtures::bitmapFile(w, h, 8, Orange));
        return path;
    };
    const LogoResizeTexts texts = tesselLogoFitTexts();

    Import fourThree;
    // 720 x 540 is exactly 4:3, so one No to the frame question fills the whole surface with no
    // further prompt.
    run(fourThree, bitmap(720, 540), {false});
    ASSERT_TRUE(fourThree.surface);
    EXPECT_EQ(fourThree.prompts.prompts().size(), 1u);
    EXPECT_EQ(fourThree.surface->pixel(0, 0), Orange);
    EXPECT_EQ(fourThree.surface->pixel(719, 575), Orange);

    // 16:9 with bars: the proportions are those of the picture box around
    // it (two pixels of border on each side).
    Import wide;
    run(wide, bitmap(720, 405), {false, true});
    ASSERT_TRUE(wide.surface);
    ASSERT_EQ(wide.prompts.prompts().size(), 2u);
    EXPECT_EQ(wide.prompts.prompts()[1].text, texts.widerQuestion);
    EXPECT_TRUE(texts.widerQuestion.contains("4:3 angepaßt werden (es werden schwarze Balken oben und unten"));
    // The bars follow from the 724 x 409 box, placed about 71.07 rows down. Row 70 is black, rows
    // 72 to 503 hold the picture, and row 506 is black again.
    const LogoRect rect = logoPlacementRect({724, 409}, {}, LogoPlacement::BarsTopBottom);
    EXPECT_NEAR(rect.y, 71.07, 0.05);
    EXPECT_EQ(wide.surface->pixel(360, 70), qRgb(0, 0, 0));
    EXPECT_EQ(wide.surface->pixel(0, 72), Orange);
    EXPECT_EQ(wide.surface->pixel(719, 503), Orange);
    EXPECT_EQ(wide.surface->pixel(360, 506), qRgb(0, 0, 0));
    for (const auto &p : wide.prompts.prompts())
        EXPECT_EQ(p.title, "Hinweis");

    Import framed;
    // The frame width is given as text, as input() returns it.
    run(framed, bitmap(720, 576), {true, "250"});
    ASSERT_TRUE(framed.surface);
    EXPECT_EQ(framed.prompts.prompts()[1].text, texts.framePrompt);
    EXPECT_EQ(framed.surface->pixel(99, 288), qRgb(0, 0, 0));
    EXPECT_EQ(framed.surface->pixel(100, 288), Orange);
    EXPECT_EQ(framed.surface->pixel(619, 288), Orange);
    EXPECT_EQ(framed.surface->pixel(620, 288), qRgb(0, 0, 0));
    EXPECT_EQ(framed.surface->pixel(360, 74), qRgb(0, 0, 0));
    EXPECT_EQ(framed.surface->pixel(360, 75), Orange);

    // The frame of one import is forgotten by the next.
    Import first;
    run(first, bitmap(720, 576), {true, "20"});
    ASSERT_TRUE(first.surface);
    EXPECT_EQ(first.surface->pixel(10, 288), qRgb(0, 0, 0));
    Import second;
    // A No here must give an unframed picture: a frame kept from the import before would blacken
    // pixel (0, 0).
    run(second, bitmap(720, 576), {false});
    ASSERT_TRUE(second.surface);
    EXPECT_EQ(second.surface->pixel(0, 0), Orange);
}
