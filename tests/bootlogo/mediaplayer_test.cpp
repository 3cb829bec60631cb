/*
 * Tests for MediaPlayer: it keeps whatever file name it is given whether or not a picture decodes,
 * it does not hold the file open, it takes its size in twips, and it paints the picture scaled
 * into its area. Each test uses PlayerFixture, which writes a 720 x 576 colour-areas logo into a
 * temporary folder and owns a player that has no file yet.
 */
#include "bootlogo/mediaplayer.h"

#include "support/mpegfixture.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mpegfixture;

namespace {

// The members are destroyed in reverse order, so the player goes before the temporary folder
// removes its files.
struct PlayerFixture
{
    PlayerFixture()
    {
        logo = dir.filePath("logo.m1v");
        EXPECT_TRUE(testfiles::write(logo, encode(colourAreas(720, 576))));
    }
    // The magenta fill makes any pixel the player leaves unpainted stand out in comparisons.
    QImage render()
    {
        QImage image(player.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        player.render(&image);
        return image;
    }

    QTemporaryDir dir;
    QString logo;
    MediaPlayer player;
};

} // namespace

TEST(MediaPlayer, KeepsTheFileNameItWasGivenEvenWhenNothingDecodes)
{
    PlayerFixture f;
    EXPECT_TRUE(f.player.fileName().isEmpty());
    EXPECT_TRUE(f.player.picture().isNull());

    const QString garbage = f.dir.filePath("fbtemp.tmp");
    ASSERT_TRUE(testfiles::write(garbage, "not a stream"));
    // The current boot logo is whatever was set: a failed encoding still
    // leaves "fbtemp.tmp" as the file to save or upload.
    struct Case { QString path; bool shows; };
    // Good and bad paths alternate, so each setFileName must replace the previous picture rather
    // than keep it.
    const Case cases[] = {
        {f.logo, true}, {f.dir.filePath("missing.m1v"), false}, {garbage, false},
        {f.logo, true}, {QString(), false},
    };
    for (const Case &c : cases) {
        f.player.setFileName(c.path);
        EXPECT_EQ(f.player.fileName(), c.path);
        EXPECT_EQ(!f.player.picture().isNull(), c.shows) << c.path.toStdString();
    }
}

TEST(MediaPlayer, LetsGoOfItsFileSoItCanBeReplacedAtOnce)
{
    PlayerFixture f;
    QFile probe(f.logo);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    // This first proves that heldOpen can see an open handle, so its later false result means
    // something.
    ASSERT_TRUE(heldOpen(f.logo)) << "the open-file check must see an open file";
    probe.close();

    f.player.setFileName(f.logo);
    EXPECT_FALSE(heldOpen(f.logo)) << "not even while shown";
    f.player.reset();
    EXPECT_TRUE(f.player.fileName().isEmpty());
    EXPECT_TRUE(f.player.picture().isNull());

    // Removing the file and writing it again at the same path only works because the player keeps
    // no handle; the new picture must then show its own size and colour.
    ASSERT_TRUE(QFile::remove(f.logo));
    QImage blue(352, 288, QImage::Format_RGB32);
    blue.fill(qRgb(30, 30, 220));
    ASSERT_TRUE(testfiles::write(f.logo, encode(blue)));
    f.player.setFileName(f.logo);
    ASSERT_EQ(f.player.picture().size(), QSize(352, 288));
    EXPECT_TRUE(close(f.player.picture().pixel(100, 100), qRgb(30, 30, 220)));
}

TEST(MediaPlayer, TakesItsSizeInTwips)
{
    struct Case { int heightTwips; int widthTwips; QSize size; };
    // Fifteen twips make one pixel: 3206 / 15 = 213.7 rounds to 214 and 2565 / 15 = 171, while 7 /
    // 15 rounds to 0 and 8 / 15 to 1. The earlier resize shows that the twips replace any pixel
    // size set before.
    const Case cases[] = {
        {2565, 3206, QSize(214, 171)}, // the preview's 720 : 576
        {15, 30, QSize(2, 1)},
        {7, 8, QSize(1, 0)},           // to the nearest pixel
    };
    for (const Case &c : cases) {
        MediaPlayer player;
        player.resize(210, 167);
        player.setHeightTwips(c.heightTwips);
        player.setWidthTwips(c.widthTwips);
        EXPECT_EQ(player.size(), c.size) << c.heightTwips << " " << c.widthTwips;
    }
}

TEST(MediaPlayer, DrawsThePictureScaledIntoItsArea)
{
    PlayerFixture f;
    f.player.setHeightTwips(2565);
    f.player.setWidthTwips(3206);
    // With no file, the whole area must be black and no magenta may survive.
    EXPECT_EQ(f.render(), [&] {
        QImage black(f.player.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }()) << "empty: black";

    f.player.setFileName(f.logo);
    const QImage shown = f.render();
    const int w = shown.width();
    const int h = shown.height();
    struct Sample { int x; int y; QRgb colour; };
    // Points near the corners and at quarter positions fall inside distinct colour areas, so they
    // hold however the picture is scaled.
    const Sample samples[] = {
        {2, 2, qRgb(220, 30, 30)}, {w / 4, h / 2, qRgb(220, 30, 30)},
        {w - 3, 2, qRgb(30, 200, 30)}, {w * 3 / 4, h / 2, qRgb(255, 255, 255)},
        {w - 3, h - 3, qRgb(30, 30, 220)},
    };
    for (const Sample &s : samples)
        EXPECT_TRUE(close(shown.pixel(s.x, s.y), s.colour))
            << s.x << "," << s.y << ": " << std::hex << shown.pixel(s.x, s.y);

    // Disabling the player must not grey the picture out.
    f.player.setEnabled(false);
    EXPECT_EQ(f.render(), shown) << "disabled by the busy state, still showing";
}

TEST(MediaPlayer, OnADenseScreenThePreviewIsReducedStraightToTheScreensPixels)
{
    PlayerFixture f;
    f.player.resize(210, 167);
    f.player.setFileName(f.logo);
    ASSERT_FALSE(f.player.picture().isNull());
    for (int density : {1, 2}) {
        SCOPED_TRACE(density);
        // The screen image has density times as many pixels, and its device pixel ratio keeps the
        // player's logical size covering all of it.
        QImage screen(f.player.size() * density, QImage::Format_RGB32);
        screen.setDevicePixelRatio(density);
        screen.fill(Qt::magenta);
        f.player.render(&screen);
        // Every screen pixel from the whole picture, none enlarged from a
        // smaller copy.
        const QImage expected = f.player.picture()
                                    .scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage &shown = screen;
        // Exact mismatches are counted, because any enlargement from a smaller intermediate copy
        // would change pixels.
        int differ = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differ += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}
