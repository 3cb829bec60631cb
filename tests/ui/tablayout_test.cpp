/*
 * Tests TabLayout with a fixed measure of six pixels per character, so expected widths and lefts
 * can be worked out by hand. laidOut sets the caption, then the tab count, and lays out with that
 * measure. The tests cover hit testing of presses, rounding of tab widths, reading and replacing
 * pipe-terminated caption fields, and the accepted ranges of tab count and active tab. The last
 * test shows an empty caption being replaced only when a tab is selected.
 */
#include "ui/tablayout.h"

#include <gtest/gtest.h>

namespace {

// Six pixels a character keeps the expected positions easy to read.
qreal sixPerCharacter(const QString &text)
{
    // Counts QChars, so "DDDD" measures 24 and a blank counts like any letter.
    return 6.0 * text.size();
}

TabLayout laidOut(const QString &caption, int tabs)
{
    TabLayout layout;
    layout.setCaption(caption);
    layout.setNumberOfTabs(tabs);
    layout.layout(sixPerCharacter);
    return layout;
}

} // namespace

TEST(TabLayout, PressesHitTheTabWhoseRightEdgeIsAtOrBeyondThem)
{
    // Widths 21, 27, 33: lefts 2, 23, 50, the last tab ends at 83.
    const TabLayout layout = laidOut("A|BB|CCC|DDDD|", 3);
    // Asserted so that the case table below is read against the right lefts: widths 6+15, 12+15
    // and 18+15 give 2, 2+21 and 23+27.
    ASSERT_EQ(layout.tabLeft(1), 23);
    ASSERT_EQ(layout.tabLeft(2), 50);
    struct Case { int x; int tab; };
    // A press on a tab's left edge belongs to the tab before it, so x 23 hits tab 0 and x 2 hits
    // none; x 83, the last tab's right edge, still hits tab 2.
    const Case cases[] = {
        {-5, -1}, {1, -1},
        {2, -1},           // on the left edge of the first tab
        {3, 0}, {22, 0},
        {23, 0},           // exactly on TabLeft[1]
        {24, 1}, {50, 1}, {51, 2},
        {83, 2},           // on the right edge of the last tab
        {84, -1}, {200, -1}, // right of the last tab, over a tab not shown
    };
    for (const Case &c : cases)
        EXPECT_EQ(layout.tabAt(c.x), c.tab) << "x = " << c.x;

    // With no tabs laid out, no x hits anything.
    EXPECT_EQ(laidOut("A|", 0).tabAt(3), -1);
}

TEST(TabLayout, TabsAreTheirTextWidthPlus15Rounded)
{
    // The main window pads its captions with blanks to widen the tabs.
    const TabLayout padded = laidOut(
        "               logo-lcd               |                 logo-fb                 |"
        "             Settings (FTP)             |Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|",
        3);
    // 38 characters at 6 pixels is 228, and 228 + 15 gives 243.
    EXPECT_EQ(padded.tabWidth(0), 38 * 6 + 15);
    EXPECT_EQ(padded.tabWidth(1), 41 * 6 + 15);
    EXPECT_EQ(padded.tabWidth(2), 40 * 6 + 15);
    EXPECT_EQ(padded.tabLeft(0), 2);
    EXPECT_EQ(padded.tabLeft(1), 2 + 243);
    // Lefts add up from 2: 2, then 245, then 506.
    EXPECT_EQ(padded.tabLeft(2), 2 + 243 + 261);
    EXPECT_EQ(padded.tabWidth(3), 0) << "tabs beyond NumberOfTabs are not laid out";

    struct Case { qreal text; int width; };
    // The text width plus 15 is rounded to the nearest pixel with halves going up: 25.4 gives 25,
    // 25.5 and 25.6 give 26, and an empty text gives 15.
    const Case cases[] = {{0, 15}, {10.4, 25}, {10.5, 26}, {10.6, 26}};
    for (const Case &c : cases) {
        TabLayout layout;
        // Lays out the default caption with every field measuring the same.
        layout.layout([&c](const QString &) { return c.text; });
        EXPECT_EQ(layout.tabWidth(0), c.width) << c.text;
        EXPECT_EQ(layout.tabLeft(1), 2 + c.width);
    }
}

TEST(TabLayout, CaptionFieldsAndReplacement)
{
    struct Field { QString caption; int index; QString text; };
    // Fields end at each pipe. An index past the end, a negative index or an empty field gives an
    // empty string, and blanks inside a field are kept.
    const Field fields[] = {
        {"a|b|", 0, "a"}, {"a|b|", 1, "b"}, {"a|b|", 2, ""}, {"a|b|", 7, ""},
        {"a||c|", 1, ""}, {"a|b|", -1, ""}, {" x |", 0, " x "},
    };
    for (const Field &f : fields)
        EXPECT_EQ(TabLayout::captionField(f.caption, f.index), f.text)
            << f.caption.toStdString() << " " << f.index;

    struct Case { QString caption; int index; QString text; QString result; };
    // Replacing pads missing fields with empty ones, so index 3 of "a|" gives "a|||X|".
    const Case cases[] = {
        {"a|b|c|", 0, "X", "X|b|c|"},
        {"a|b|c|", 1, "X", "a|X|c|"},
        {"a|b|c|", 2, "", "a|b||"},
        {"a||c|", 1, "long one", "a|long one|c|"},
        {TabLayout::defaultCaption(), 9, "Nine",
         "Tab0|Tab1|Tab2|Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Nine|"},
        // No separator after the field: one is added.
        {"a|b", 1, "X", "a|X|"},
        {"a|", 3, "X", "a|||X|"},
        {"", 0, "X", "X|"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabLayout::replaceCaption(c.caption, c.index, c.text), c.result)
            << c.caption.toStdString() << " " << c.index;
}

TEST(TabLayout, NumberOfTabsKeepsTheActiveTabOnlyWhileItExists)
{
    struct Case { int n; int tabs; int active; };
    // Counts 0 to 10 are accepted. Active tab 2 survives a count of 3 or more and falls back to 0
    // at 2 or fewer. Refused counts leave the default 4 tabs and the active tab alone.
    const Case cases[] = {
        {3, 3, 2}, {10, 10, 2}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0},
        {11, 4, 2}, {-1, 4, 2}, // refused
    };
    for (const Case &c : cases) {
        TabLayout layout;
        ASSERT_TRUE(layout.setActiveTab(2));
        EXPECT_EQ(layout.setNumberOfTabs(c.n), c.n >= 0 && c.n <= 10) << c.n;
        EXPECT_EQ(layout.numberOfTabs(), c.tabs) << c.n;
        EXPECT_EQ(layout.activeTab(), c.active) << c.n;
    }

    TabLayout layout;
    // Active tabs 10 and -1 are refused and leave the active tab at 0.
    EXPECT_FALSE(layout.setActiveTab(10));
    EXPECT_FALSE(layout.setActiveTab(-1));
    EXPECT_EQ(layout.activeTab(), 0);
}

TEST(TabLayout, EmptyCaptionFallsBackWhenATabIsSelected)
{
    TabLayout layout;
    EXPECT_EQ(layout.caption(), "Tab0|Tab1|Tab2|Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|");
    EXPECT_EQ(layout.numberOfTabs(), 4);
    // Selecting returns the active tab's field, field 0 of the default caption here.
    EXPECT_EQ(layout.selectActiveTab(), "Tab0");

    layout.setCaption(QString());
    layout.setActiveTab(2);
    EXPECT_EQ(layout.caption(), QString()) << "only selecting replaces it";
    // Under an empty caption, selecting installs "Tab1|Tab2|Tab3" and returns its field 2.
    EXPECT_EQ(layout.selectActiveTab(), "Tab3");
    EXPECT_EQ(layout.caption(), "Tab1|Tab2|Tab3");

    layout.setCaption("only|");
    // Field 2 of "only|" is empty, so selecting returns an empty string and does not touch the
    // caption.
    EXPECT_EQ(layout.selectActiveTab(), QString()) << "a caption that is not empty stays";
    EXPECT_EQ(layout.caption(), "only|");
}
