#include "lcd/lcdhistory.h"
#include "lcd/lcdtext.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

LcdLogo withPixel(int x, int y)
{
    LcdLogo logo;
    logo.setPixel(x, y, true);
    return logo;
}

} // namespace

TEST(LcdHistory, KeepsTheNewestHundredStepsAndUndoesThemInOrder)
{
    LcdHistory history;
    ASSERT_GE(history.limit(), 100);
    LcdLogo logo;
    // 150 steps, each setting one more pixel of the top rows.
    for (int i = 0; i < 150; ++i) {
        const LcdLogo before = logo;
        logo.setPixel(i % LcdLogo::Width, i / LcdLogo::Width, true);
        history.record(LcdHistory::Step::Stroke, before, logo);
    }
    EXPECT_EQ(history.undoCount(), history.limit());
    for (int i = 0; i < history.limit(); ++i)
        ASSERT_TRUE(history.undo(logo)) << i;
    EXPECT_FALSE(history.undo(logo));
    // Back to the logo after the 50 steps that fell out of the history.
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(logo.isBlack(i % LcdLogo::Width, i / LcdLogo::Width), i < 150 - history.limit()) << i;
    while (history.redo(logo)) {
    }
    for (int i = 0; i < 150; ++i)
        EXPECT_TRUE(logo.isBlack(i % LcdLogo::Width, i / LcdLogo::Width)) << i;
}

TEST(LcdHistory, ACommandIsOneStepAtItsEndAndANewStepDropsTheRedo)
{
    LcdHistory history;
    LcdLogo logo;
    history.begin(LcdHistory::Step::Stroke, logo);
    logo.setPixel(1, 1, true);
    logo.setPixel(2, 2, true);
    EXPECT_FALSE(history.canUndo());
    history.finish(logo);
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoStep(), LcdHistory::Step::Stroke);

    // A command that changed nothing is no step.
    history.begin(LcdHistory::Step::Invert, logo);
    history.finish(logo);
    EXPECT_EQ(history.undoCount(), 1);

    ASSERT_TRUE(history.undo(logo));
    EXPECT_EQ(logo, LcdLogo());
    ASSERT_TRUE(history.canRedo());
    history.record(LcdHistory::Step::Clear, logo, withPixel(5, 5));
    EXPECT_FALSE(history.canRedo());

    // Undo in the middle of a command ends it first and takes it back.
    logo = withPixel(5, 5);
    history.begin(LcdHistory::Step::Stroke, logo);
    logo.setPixel(6, 6, true);
    ASSERT_TRUE(history.undo(logo));
    EXPECT_EQ(logo, withPixel(5, 5));
    EXPECT_EQ(history.redoStep(), LcdHistory::Step::Stroke);
}

TEST(LcdLogoImage, EachPixelIsAWholeBlockOfOneColourAndTheGridLiesBetween)
{
    LcdLogo logo;
    logo.setPixel(0, 0, true);
    logo.setPixel(119, 63, true);
    logo.setPixel(60, 30, true);
    for (int scale : {1, 2, 3, 8}) {
        const QImage image = logo.toImage(scale);
        ASSERT_EQ(image.size(), QSize(120 * scale, 64 * scale));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), logo.isBlack(x / scale, y / scale) ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                    << scale << " " << x << "," << y;
    }
    // A part is the same part of the whole, clipped to the logo.
    for (bool withGrid : {false, true}) {
        const QImage whole = logo.toImage(3, withGrid);
        EXPECT_EQ(logo.toImage(3, withGrid, QRect(55, 28, 10, 5)), whole.copy(QRect(165, 84, 30, 15)));
        EXPECT_EQ(logo.toImage(3, withGrid, QRect(115, 60, 10, 10)), whole.copy(QRect(345, 180, 15, 12)));
        EXPECT_TRUE(logo.toImage(3, withGrid, QRect(-5, -5, 3, 3)).isNull());
    }
    const QImage grid = logo.toImage(4, true);
    // The first row and column of each block are the grid; the rest is the pixel.
    EXPECT_NE(grid.pixel(4, 5), qRgb(255, 255, 255));
    EXPECT_NE(grid.pixel(5, 4), qRgb(255, 255, 255));
    EXPECT_EQ(grid.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(grid.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_NE(grid.pixel(0, 1), qRgb(0, 0, 0));
}

TEST(LcdText, AFixedFontAndSizeGivesTheSamePureBlackAndWhitePixels)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        << "fonts-liberation2 is missing";
    const QFont font = lcdTextFont(QStringLiteral("Liberation Sans"), 12);
    const QImage ink = renderLcdText(QStringLiteral("DB2"), font);
    // Drawn once with this font and size and kept here: any change of the
    // rendering (smoothing, size, placement) shows.
    const char *const expected[] = {
        "#####....#####....###.",
        "#....##..#...##..#...#",
        "#.....#..#....#......#",
        "#.....#..#...##......#",
        "#.....#..#####......#.",
        "#.....#..#....#....#..",
        "#.....#..#....#...#...",
        "#....#...#....#..#....",
        "#####....#####...#####",
    };
    QStringList rows;
    for (int y = 0; y < ink.height(); ++y) {
        QString row;
        for (int x = 0; x < ink.width(); ++x) {
            const QRgb c = ink.pixel(x, y);
            ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
            row += c == qRgb(0, 0, 0) ? u'#' : u'.';
        }
        rows << row;
    }
    QStringList wanted;
    for (const char *row : expected)
        wanted << QString::fromLatin1(row);
    EXPECT_EQ(rows.join(u'\n').toStdString(), wanted.join(u'\n').toStdString());
    EXPECT_EQ(renderLcdText(QStringLiteral("DB2"), font), ink);

    // On the logo: ink in the colour, the rest untouched, clipped at the edge.
    LcdLogo logo;
    logo.fill(true);
    logo.stamp(ink, QPoint(118, 60), false);
    int white = 0;
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            if (!logo.isBlack(x, y)) {
                ++white;
                EXPECT_EQ(ink.pixel(x - 118, y - 60), qRgb(0, 0, 0));
            }
    EXPECT_GT(white, 0);
    EXPECT_TRUE(renderLcdText(QString(), font).isNull());
}
