#include "lcd/lcdlogo.h"

#include <QImage>

#include <string>

#include <gtest/gtest.h>

namespace {

// A logo with a recognisable, asymmetric pattern.
LcdLogo pattern()
{
    LcdLogo logo;
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            logo.setPixel(x, y, (x * 7 + y * 3) % 5 == 0 || (x < 10 && y < 4));
    return logo;
}

int blackCount(const LcdLogo &logo)
{
    int n = 0;
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            n += logo.isBlack(x, y);
    return n;
}

} // namespace

TEST(LcdLogo, BlackTest)
{
    struct Case { int r, g, b; bool black; };
    const Case cases[] = {
        {0, 0, 0, true}, {127, 0, 0, true}, {128, 0, 0, false}, {0, 0, 1, false},
        {0, 1, 0, false}, {200, 200, 200, false}, {255, 255, 255, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LcdLogo::isBlack(qRgb(c.r, c.g, c.b)), c.black) << c.r << "," << c.g << "," << c.b;
}

TEST(LcdLogo, RawReadRuleAndWriteBack)
{
    struct Case { unsigned char byte; bool black; char written; };
    const Case cases[] = {{0x00, true, 0x00}, {0x7F, true, 0x00}, {0x80, false, char(0xFF)}, {0xFF, false, char(0xFF)}};
    for (const Case &c : cases) {
        LcdLogo logo;
        logo.loadRaw(QByteArray(LcdLogo::RawSize, char(c.byte)));
        EXPECT_EQ(logo.isBlack(5, 5), c.black) << int(c.byte);
        const QByteArray raw = logo.toRaw();
        ASSERT_EQ(raw.size(), LcdLogo::RawSize);
        EXPECT_EQ(raw.count(c.written), LcdLogo::RawSize) << int(c.byte);
    }
}

TEST(LcdLogo, RawOrderIsRowByRowAndShortDataLeavesTheRestWhite)
{
    LcdLogo logo;
    logo.fill(true);
    QByteArray bytes(121, char(0xFF));
    bytes[1] = 0;     // (1, 0)
    bytes[120] = 0;   // (0, 1)
    logo.loadRaw(bytes);
    EXPECT_TRUE(logo.isBlack(1, 0));
    EXPECT_TRUE(logo.isBlack(0, 1));
    EXPECT_EQ(blackCount(logo), 2);
    EXPECT_EQ(logo.toRaw().indexOf(char(0)), 1);
}

TEST(LcdLogo, ToolsThatUndoThemselves)
{
    const LcdLogo original = pattern();
    for (void (LcdLogo::*tool)() : {&LcdLogo::invert, &LcdLogo::mirrorTopBottom, &LcdLogo::mirrorLeftRight}) {
        LcdLogo logo = original;
        (logo.*tool)();
        EXPECT_FALSE(logo == original);
        (logo.*tool)();
        EXPECT_TRUE(logo == original);
    }
}

TEST(LcdLogo, MirrorsMapPixelsAcrossTheirAxis)
{
    const LcdLogo original = pattern();
    LcdLogo topBottom = original;
    topBottom.mirrorTopBottom();
    LcdLogo leftRight = original;
    leftRight.mirrorLeftRight();
    LcdLogo inverted = original;
    inverted.invert();
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x) {
            ASSERT_EQ(topBottom.isBlack(x, y), original.isBlack(x, 63 - y));
            ASSERT_EQ(leftRight.isBlack(x, y), original.isBlack(119 - x, y));
            ASSERT_NE(inverted.isBlack(x, y), original.isBlack(x, y));
        }
}

TEST(LcdLogo, StatusBarAndClear)
{
    LcdLogo logo = pattern();
    const LcdLogo before = logo;
    logo.paintStatusBar();
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            ASSERT_EQ(logo.isBlack(x, y), y >= 48 ? true : before.isBlack(x, y)) << x << "," << y;
    logo.clear();
    EXPECT_EQ(blackCount(logo), 0);
    EXPECT_EQ(logo.toRaw(), QByteArray(LcdLogo::RawSize, char(0xFF)));
}

TEST(LcdLogo, DotsAreCentredAndClippedAtTheEdges)
{
    LcdLogo logo;
    logo.dot(0, 0, true, 3);
    EXPECT_TRUE(logo.isBlack(0, 0));
    EXPECT_TRUE(logo.isBlack(1, 0));
    EXPECT_TRUE(logo.isBlack(0, 1));
    EXPECT_EQ(blackCount(logo), 3);

    logo.clear();
    logo.dot(60, 30, true, 3);
    EXPECT_EQ(blackCount(logo), 5);
    for (auto [x, y] : {std::pair{60, 30}, {59, 30}, {61, 30}, {60, 29}, {60, 31}})
        EXPECT_TRUE(logo.isBlack(x, y));

    logo.clear();
    logo.dot(119, 63, true, 1);
    logo.dot(120, 10, true, 1);
    logo.dot(-1, 10, true, 3);
    EXPECT_TRUE(logo.isBlack(119, 63));
    EXPECT_TRUE(logo.isBlack(0, 10));
    EXPECT_EQ(blackCount(logo), 2);
}

TEST(LcdLogo, ImportStretchesAndAppliesTheBlackTest)
{
    // Left half black, right half a near-black blue that counts as white.
    QImage small(60, 32, QImage::Format_RGB32);
    small.fill(qRgb(0, 0, 1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 30; ++x)
            small.setPixel(x, y, qRgb(100, 0, 0));
    LcdLogo logo;
    logo.importPicture(small);
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            ASSERT_EQ(logo.isBlack(x, y), x < 60) << x << "," << y;

    // Transparent parts leave the black background.
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    logo.importPicture(clear);
    EXPECT_EQ(blackCount(logo), LcdLogo::RawSize);
}

namespace {

// The logo's pixels of row y from x 0 on, as "B" and "W".
std::string rowOf(const LcdLogo &logo, int y, int count)
{
    std::string row;
    for (int x = 0; x < count; ++x)
        row += logo.isBlack(x, y) ? 'B' : 'W';
    return row;
}

QImage flatGrey(int level)
{
    QImage grey(LcdLogo::Width, LcdLogo::Height, QImage::Format_RGB32);
    grey.fill(qRgb(level, level, level));
    return grey;
}

} // namespace

// Floyd-Steinberg passes each pixel's error on: 7/16 to the right, 3/16
// below left, 5/16 below, 1/16 below right. Worked out by hand for a flat
// grey of 96 (black below 128, error = value - 0 or value - 255):
//   row 0 gets error from the left only:
//   x0  96          black, error  96     -> x1 gets 7/16 * 96     =  42
//   x1  96 + 42     = 138   white, error -117 -> x2 gets 7/16 * -117 = -51.19
//   x2  96 - 51.19  = 44.81  black, error 44.81 -> x3 gets 19.61
//   x3  115.61 black, error 115.61 -> x4 gets 50.58
//   x4  146.58 white, error -108.42 -> x5 gets -47.43
//   x5  48.57 black -> x6 gets 21.25: 117.25 black -> x7 gets 51.30: 147.30 white
//   row 1, x0: 96 + 5/16 * 96 (above) + 3/16 * -117 (above right) = 104.06 black
//   row 1, x1: 96 + 1/16 * 96 + 5/16 * -117 + 3/16 * 44.81 + 7/16 * 104.06 = 119.37 black
//   row 1, x2: 96 + 1/16 * -117 + 5/16 * 44.81 + 3/16 * 115.61 + 7/16 * 119.37 = 176.59 white
TEST(LcdLogo, DitheringSpreadsTheErrorWithFloydSteinbergsWeights)
{
    LcdLogo logo;
    logo.importPictureDithered(flatGrey(96));
    EXPECT_EQ(rowOf(logo, 0, 8), "BWBBWBBW");
    EXPECT_EQ(rowOf(logo, 1, 3), "BBW");
}

// A flat middle grey comes out as a fine, even mixture: about half black,
// and few pixels alike their right or lower neighbour (weights in the
// wrong places draw streaks or stripes instead).
TEST(LcdLogo, DitheredMiddleGreyHasFewNeighboursAlike)
{
    LcdLogo logo;
    logo.importPictureDithered(flatGrey(127));
    int alikeRight = 0;
    int alikeBelow = 0;
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x) {
            alikeRight += x + 1 < LcdLogo::Width && logo.isBlack(x, y) == logo.isBlack(x + 1, y);
            alikeBelow += y + 1 < LcdLogo::Height && logo.isBlack(x, y) == logo.isBlack(x, y + 1);
        }
    const int pairsRight = (LcdLogo::Width - 1) * LcdLogo::Height;
    const int pairsBelow = LcdLogo::Width * (LcdLogo::Height - 1);
    EXPECT_NEAR(blackCount(logo), LcdLogo::RawSize / 2, LcdLogo::RawSize / 50);
    EXPECT_LT(alikeRight, pairsRight / 10) << alikeRight << " of " << pairsRight;
    EXPECT_LT(alikeBelow, pairsBelow / 10) << alikeBelow << " of " << pairsBelow;
}
