#include "lcd/lcdlogo.h"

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
