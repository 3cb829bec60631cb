#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include "base/fileaccess.h"

#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString text(int id)
{
    return catalogueText(id, 0);
}

QString bitmapText(int w, int h)
{
    return text(10111).replace("%1", QString::number(w)).replace("%2", QString::number(h));
}

class LcdFile : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return services.dir.filePath(name); }
    // Loads and returns the messages shown.
    QStringList load(const QString &file, bool skipRecent = true)
    {
        services.prompts.clear();
        loadLcdLogo(logo, services, services.prompter(), services, file, skipRecent);
        return services.prompts.messages();
    }

    FakeServices services;
    LcdLogo logo;
};

} // namespace

TEST_F(LcdFile, ClassifiesByFirstBytesWithShortFilesReadAsZeros)
{
    struct Case { QByteArray bytes; PictureFormat kind; };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10" "JFIF\x00", 11), PictureFormat::Jpeg},
        // Any JPEG start is a picture (Exif, Adobe), but not in a RAW logo's 7680 bytes.
        {QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00", 11), PictureFormat::Jpeg},
        {QByteArray("\xFF\xD8\xFF\xEE\x00\x0E" "Adobe", 11), PictureFormat::Jpeg},
        {QByteArray("\xFF\xD8", 2) + QByteArray(7678, '\0'), PictureFormat::Unknown},
        {"GIF89a", PictureFormat::Gif},
        {"GIF", PictureFormat::Gif},
        {"BM", PictureFormat::Bitmap},
        {"B", PictureFormat::Unknown},
        {QByteArray(7680, '\xFF'), PictureFormat::Unknown},
        {"BMJFIF....", PictureFormat::Bitmap},
        {"GIF...JFIF", PictureFormat::Jpeg},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), PictureFormat::Png},
        {QByteArray("\x89PNG\r\n", 6), PictureFormat::Unknown},               // signature cut short
        {QByteArray("RIFF\x10\0\0\0WEBPVP8L", 16), PictureFormat::Webp},
        {QByteArray("RIFF\x10\0\0\0AVI LIST", 16), PictureFormat::Unknown}, // RIFF, not WebP
        {QByteArray("BM\x89PNG\r\n\x1a\n", 10), PictureFormat::Bitmap},   // older tests first
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyLcdFile(c.bytes), c.kind) << c.bytes.left(10).toHex().constData();
}

// A format the picture-format table gives the LCD loader has its texts;
// no other format has any.
TEST(LcdFileFormats, EveryFormatTheLoaderTakesHasItsTexts)
{
    for (const PictureFormatRow &row : pictureFormats()) {
        SCOPED_TRACE(row.name);
        const bool taken = row.takenBy & unsigned(PictureUse::Lcd);
        const LcdPictureTexts *said = lcdPictureTexts(row.format);
        EXPECT_EQ(said != nullptr, taken);
        if (said) {
            EXPECT_NE(said->message, 0);
        }
    }
}

// The file is opened and read once: another file put in its place while
// the loader speaks of it (as a program that saves by renaming does)
// changes nothing of what is loaded.
TEST_F(LcdFile, AFileReplacedDuringTheLoadIsLoadedAsItWasOpened)
{
    QImage black(120, 64, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString file = path("logo.bmp");
    const QString other = path("other.bmp");
    ASSERT_TRUE(testfiles::write(file, bitmapFileBytes(black)));
    ASSERT_TRUE(testfiles::write(other, "no picture at all"));
    int replaced = 0;
    services.prompts.whileMessageShows = [&](const ScriptedPrompter::Prompt &) {
        if (replaced++ == 0) {
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        }
    };
    EXPECT_EQ(load(file), QStringList{bitmapText(120, 64)});
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(logo.isBlack(0, 0));
    EXPECT_TRUE(logo.isBlack(119, 63));
    EXPECT_EQ(testfiles::read(file), "no picture at all");
}

TEST_F(LcdFile, RawLengthsAndTheirMessages)
{
    struct Case { int size; char fill; QStringList messages; int blackPixels; };
    const Case cases[] = {
        {7680, char(0xFF), {}, 0},
        {7680, 0x00, {}, 7680},
        {7681, 0x00, {text(10115)}, 7680},
        {100, 0x00, {text(10116)}, 100},
        {1, 0x10, {text(10116)}, 1},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(testfiles::write(path("raw"), QByteArray(c.size, c.fill)));
        logo.fill(true);
        EXPECT_EQ(load(path("raw")), c.messages) << c.size;
        EXPECT_EQ(logo.toRaw().count(char(0)), c.blackPixels) << c.size;
        ASSERT_EQ(services.prompts.prompts().size(), size_t(c.messages.size()));
        for (const auto &p : services.prompts.prompts()) {
            EXPECT_EQ(p.icon, PromptIcon::Information);
            EXPECT_EQ(p.title, "Marlune");
        }
    }
    // The 100 bytes fill the start of the top row only.
    ASSERT_TRUE(testfiles::write(path("raw"), QByteArray(100, 0x00)));
    load(path("raw"));
    EXPECT_TRUE(logo.isBlack(99, 0));
    EXPECT_FALSE(logo.isBlack(100, 0));
    EXPECT_FALSE(logo.isBlack(0, 1));
}

TEST_F(LcdFile, UnreadableFilesLeaveLogoAndRecentListAlone)
{
    ASSERT_TRUE(testfiles::write(path("empty"), QByteArray()));
    logo.setPixel(3, 3, true);
    const LcdLogo before = logo;
    for (const QString &file : {path("empty"), path("missing"), QString()}) {
        EXPECT_EQ(load(file, false), QStringList{text(10063)});
        EXPECT_EQ(services.prompts.prompts().at(0).icon, PromptIcon::Error);
        EXPECT_TRUE(logo == before);
    }
    EXPECT_TRUE(services.recent.isEmpty());
    EXPECT_FALSE(QFile::exists(path("missing")));
}

TEST_F(LcdFile, EveryReadableFileEntersTheRecentListUnlessSkipped)
{
    ASSERT_TRUE(testfiles::write(path("short"), QByteArray(5, 0)));
    load(path("short"), false);
    load(path("short"), false);
    load(path("short"), true);
    EXPECT_EQ(services.recent, QStringList({path("short"), path("short")}));
}

TEST_F(LcdFile, BitmapMessagesForTheSizeCombinations)
{
    struct Case { int w, h; int second; };
    const Case cases[] = {
        {120, 64, 0}, {240, 64, 10112}, {120, 100, 10113}, {200, 100, 10114},
        {200, 50, 0}, {100, 80, 0}, {60, 32, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(testfiles::writeBitmap(path("pic.bmp"), c.w, c.h, qRgb(255, 255, 255)));
        QString expected = bitmapText(c.w, c.h);
        if (c.second)
            expected += "\r\n" + text(c.second);
        EXPECT_EQ(load(path("pic.bmp")), QStringList{expected}) << c.w << "x" << c.h;
    }
}

TEST_F(LcdFile, BitmapsAreScaledToTheWholeLogo)
{
    // 240 x 64: black on the left quarter only; reduced to 120 x 64.
    QImage wide(240, 64, QImage::Format_RGB32);
    wide.fill(Qt::white);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 60; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(wide.save(path("wide.bmp"), "BMP"));
    load(path("wide.bmp"));
    EXPECT_TRUE(logo.isBlack(0, 0));
    EXPECT_TRUE(logo.isBlack(29, 63));
    EXPECT_FALSE(logo.isBlack(30, 0));
    EXPECT_FALSE(logo.isBlack(119, 63));

    // A 120 x 64 bitmap fills the logo pixel for pixel.
    QImage exact(120, 64, QImage::Format_RGB32);
    exact.fill(Qt::white);
    exact.setPixel(7, 9, qRgb(0, 0, 0));
    exact.setPixel(119, 63, qRgb(0, 0, 0));
    ASSERT_TRUE(exact.save(path("exact.bmp"), "BMP"));
    load(path("exact.bmp"));
    EXPECT_EQ(logo.toRaw().count(char(0)), 2);
    EXPECT_TRUE(logo.isBlack(7, 9));
    EXPECT_TRUE(logo.isBlack(119, 63));
}

TEST_F(LcdFile, GifAndJpegMessages)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(path("pic.jpg"), "JPEG"));
    EXPECT_EQ(load(path("pic.jpg")), QStringList{text(10109)});
    EXPECT_EQ(logo.toRaw().count(char(0)), LcdLogo::RawSize);
    // A camera's JPEG: an Exif segment instead of JFIF is a picture too.
    const QByteArray jfif = testfiles::read(path("pic.jpg"));
    const QByteArray exif("\xFF\xE1\x00\x10" "Exif\0\0abcdefgh", 18);
    ASSERT_TRUE(testfiles::write(path("camera.jpg"), jfif.left(2) + exif + jfif.mid(20)));
    logo.clear();
    EXPECT_EQ(load(path("camera.jpg")), QStringList{text(10109)});
    EXPECT_EQ(logo.toRaw().count(char(0)), LcdLogo::RawSize);

    // Qt writes no GIFs; a minimal GIF89a of one white pixel.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90400000000002c00000000010001000002024401003b");
    ASSERT_TRUE(testfiles::write(path("pic.gif"), gif));
    const QStringList messages = load(path("pic.gif"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0), text(10110).replace("%1", "8").replace("%2", "9"));
    EXPECT_TRUE(messages.at(0).contains("GIF89 Datei"));
    EXPECT_EQ(logo.toRaw().count(char(0xFF)), LcdLogo::RawSize);
}

// Transparent parts of a PNG or WebP show the white of a cleared logo; the
// opaque black half stays black. Both formats, the message with the size.
TEST_F(LcdFile, TransparentPartsOfPngAndWebpBecomeWhite)
{
    QImage half(40, 20, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 0, 0)); // transparent black: the colour must not leak through
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            half.setPixel(x, y, qRgba(0, 0, 0, 255));
    struct Case { const char *name; const char *format; int text; };
    const Case cases[] = {{"half.png", "PNG", 10576}, {"half.webp", "WEBP", 10577}};
    for (const Case &c : cases) {
        // Lossless, so the alpha survives exactly.
        QImageWriter writer(path(c.name), c.format);
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(half)) << c.name << ": " << writer.errorString().toStdString();
        logo.fill(true); // all black before: every white pixel comes from the import
        EXPECT_EQ(load(path(c.name)), QStringList{text(c.text).replace("%1", "40").replace("%2", "20")}) << c.name;
        EXPECT_TRUE(logo.isBlack(0, 0)) << c.name;
        EXPECT_TRUE(logo.isBlack(55, 63)) << c.name;
        EXPECT_FALSE(logo.isBlack(65, 0)) << c.name;
        EXPECT_FALSE(logo.isBlack(119, 63)) << c.name;
    }
}

TEST_F(LcdFile, UndecodablePictureIsReportedAndLeavesTheLogo)
{
    ASSERT_TRUE(testfiles::write(path("broken.bmp"), QByteArray("BM\x10\x00garbage", 11)));
    logo.setPixel(1, 1, true);
    const LcdLogo before = logo;
    EXPECT_EQ(load(path("broken.bmp")), QStringList({bitmapText(0, 0), text(10063)}));
    EXPECT_TRUE(logo == before);
}

TEST_F(LcdFile, SaveReplacesLongerFilesAndBitmapReadsBack)
{
    ASSERT_TRUE(testfiles::write(path("out"), QByteArray(10000, 'x')));
    logo.setPixel(2, 0, true);
    ASSERT_TRUE(saveLcdLogo(logo, path("out")));
    const QByteArray raw = testfiles::read(path("out"));
    ASSERT_EQ(raw.size(), 7680);
    EXPECT_EQ(raw.at(2), char(0));
    EXPECT_EQ(raw.count(char(0xFF)), 7679);

    logo.paintStatusBar();
    const LcdLogo saved = logo;
    ASSERT_TRUE(saveLcdBitmap(saved, path("out.bmp")));
    EXPECT_EQ(QImage(path("out.bmp")).size(), QSize(120, 64));
    logo.clear();
    EXPECT_EQ(load(path("out.bmp")), QStringList{bitmapText(120, 64)});
    EXPECT_TRUE(logo == saved);
}

// A photograph would turn all white under the black test: a picture of
// shades offers dithering by brightness; one of two colours is asked nothing.
TEST_F(LcdFile, PicturesWithShadesMayBeDithered)
{
    QImage ramp(240, 128, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * 255 / 239, x * 255 / 239, x * 255 / 239));
    ASSERT_TRUE(ramp.save(path("ramp.bmp"), "BMP"));
    const auto blackIn = [&](int fromX, int toX) {
        int black = 0;
        for (int y = 0; y < LcdLogo::Height; ++y)
            for (int x = fromX; x < toX; ++x)
                black += logo.isBlack(x, y);
        return double(black) / ((toX - fromX) * LcdLogo::Height);
    };
    for (const bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        services.prompts.clear();
        services.prompts.answer(dither);
        loadLcdLogo(logo, services, services.prompter(), services, path("ramp.bmp"), true);
        ASSERT_EQ(services.prompts.prompts().size(), 2u);
        EXPECT_EQ(services.prompts.prompts()[1].text, text(10648));
        EXPECT_EQ(services.prompts.prompts()[1].kind, ScriptedPrompter::Kind::Question);
        if (dither) {
            // As dark as the picture: mostly black at the left, half in the middle.
            EXPECT_GT(blackIn(0, 20), 0.8);
            EXPECT_NEAR(blackIn(50, 70), 0.5, 0.1);
            EXPECT_LT(blackIn(100, 120), 0.2);
        } else {
            EXPECT_LT(blackIn(0, 120), 0.02);
        }
    }

    QImage twoColours(240, 128, QImage::Format_RGB32);
    twoColours.fill(Qt::white);
    twoColours.fill(qRgb(0, 0, 0)); // all black, then a white half
    for (int y = 0; y < 128; ++y)
        for (int x = 120; x < 240; ++x)
            twoColours.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(twoColours.save(path("two.bmp"), "BMP"));
    services.prompts.clear();
    loadLcdLogo(logo, services, services.prompter(), services, path("two.bmp"), true);
    EXPECT_EQ(services.prompts.prompts().size(), 1u);
    EXPECT_DOUBLE_EQ(blackIn(0, 60), 1.0);
    EXPECT_DOUBLE_EQ(blackIn(60, 120), 0.0);
}

// A picture too large to decode (16-bit 8000 x 8000: 512 MB of pixels) is
// told so, not taken for a damaged file.
TEST_F(LcdFile, APictureTooLargeToDecodeIsToldSo)
{
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200001f4000001f401006000000566171b70000000c49444154789c6360a00c00"
        "0000400001b7347cef0000000049454e44ae426082");
    ASSERT_TRUE(testfiles::write(path("huge.png"), png));
    const QStringList messages = load(path("huge.png"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1), text(10655).replace("%1", "8000").replace("%2", "8000"));
}

// The messages about a bitmap too large, and the command line's help, say
// the logo's size in words: a logo of another size must change them too.
TEST(LcdLogoSize, TextsThatNameTheSizeFollowTheLogo)
{
    const QString width = QString::number(LcdLogo::Width);
    const QString height = QString::number(LcdLogo::Height);
    for (int language : {0, 1000, 2000}) {
        EXPECT_TRUE(catalogueText(10112, language).contains(width + " ")) << language;
        EXPECT_TRUE(catalogueText(10113, language).contains(height + " ")) << language;
        EXPECT_TRUE(catalogueText(10114, language).contains(width + "x" + height)) << language;
    }
}
