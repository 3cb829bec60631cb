#include "ui/lighttab.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

const char *MainWindowCaptions =
    "               logo-lcd               |                 logo-fb                 |"
    "             Settings (FTP)             |Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|";

// The tab strip as the main window sets it up, recording every event.
struct TabFixture
{
    TabFixture()
    {
        tab.resize(457, 225);
        tab.setCaption(QString::fromLatin1(MainWindowCaptions));
        tab.setNumberOfTabs(3);
        tab.setActiveTab(0);
        QObject::connect(&tab, &LightTab::tabChanged, [this](int i) { events.push_back(i); });
    }

    void press(int x, int y)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), tab.mapToGlobal(QPointF(x, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&tab, &event);
    }
    // A press just inside tab i of the row: wide padded captions may run
    // past the control's right edge.
    void pressTab(int i) { press(LightTab::StripLeft + tab.tabLayout().tabLeft(i) + 4, 10); }
    QImage render()
    {
        QImage image(tab.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        tab.render(&image);
        return image;
    }

    LightTab tab;
    std::vector<int> events;
};

} // namespace

TEST(LightTab, StartsWithTheDesignedDefaults)
{
    LightTab tab;
    EXPECT_EQ(tab.caption(), "Tab0|Tab1|Tab2|Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|");
    EXPECT_EQ(tab.numberOfTabs(), 4);
    EXPECT_EQ(tab.activeTab(), 0);
    EXPECT_EQ(tab.property("NumberOfTabs").toInt(), 4);
}

TEST(LightTab, PressingATabSelectsItWithOneEvent)
{
    TabFixture f;
    const int padded = f.tab.tabLayout().tabWidth(0);
    EXPECT_GT(padded, QFontMetrics(f.tab.font()).horizontalAdvance("logo-lcd") + 15)
        << "the padding blanks count";

    f.pressTab(1);
    EXPECT_EQ(f.events, std::vector<int>{1});
    EXPECT_EQ(f.tab.activeTab(), 1);
    EXPECT_TRUE(f.tab.focusRectShown());

    // The active tab lies under the highlight, which takes no presses; a
    // press left of the first tab or below the row does nothing either.
    f.pressTab(1);
    f.press(LightTab::StripLeft + 1, 10);
    f.press(200, 100);
    EXPECT_EQ(f.events, std::vector<int>{1});
    EXPECT_TRUE(f.tab.focusRectShown());

    f.pressTab(2);
    EXPECT_EQ(f.events, (std::vector<int>{1, 2}));

    // Short captions leave room right of the last tab.
    f.tab.setCaption("A|B|C|");
    const TabLayout &l = f.tab.tabLayout();
    f.press(LightTab::StripLeft + l.tabLeft(2) + l.tabWidth(2) + 3, 10);
    f.pressTab(0);
    EXPECT_EQ(f.events, (std::vector<int>{1, 2, 0}));
}

TEST(LightTab, SettingPropertiesRaisesTheEventOnlyForActiveTab)
{
    TabFixture f;
    f.tab.setActiveTab(0);
    f.tab.setActiveTab(2);
    EXPECT_EQ(f.events, (std::vector<int>{0, 2})) << "raised even when unchanged";

    f.tab.setNumberOfTabs(2);
    EXPECT_EQ(f.tab.activeTab(), 0);
    f.tab.setNumberOfTabs(11);
    EXPECT_EQ(f.tab.numberOfTabs(), 2);
    f.tab.setActiveTab(10);
    f.tab.setCaption(1, "  boot  ");
    EXPECT_EQ(f.events, (std::vector<int>{0, 2})) << "none of these raises it";
    EXPECT_EQ(f.tab.caption(1), "  boot  ");
    EXPECT_EQ(f.tab.caption(2), "             Settings (FTP)             ");

    // The highlight follows the active tab: 1 left, 2 above, 6 wider, 4 higher.
    f.tab.setActiveTab(1);
    const TabLayout &l = f.tab.tabLayout();
    EXPECT_EQ(f.tab.highlightRect(), QRect(l.tabLeft(1) - 1, 0, l.tabWidth(1) + 6, 21));
}

TEST(LightTab, DrawsTheRaisedPanelAndAnInvertedFocusRectangle)
{
    TabFixture f;
    const QImage plain = f.render();
    const int w = f.tab.width();
    const int h = f.tab.height();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb lightGrey = qRgb(224, 224, 224);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb workspace = f.tab.palette().color(QPalette::Dark).rgb();
    struct Pixel { int x; int y; QRgb colour; };
    const Pixel pixels[] = {
        {1, h / 2, white}, {2, h / 2, lightGrey},               // left edge
        {w - 10, 19, white}, {w - 10, 20, lightGrey},           // top edge under the tabs
        {w - 1, h / 2, black}, {w - 2, h / 2, workspace},       // right edge
        {w / 2, h - 1, black}, {w / 2, h - 2, workspace},       // bottom edge
        {0, h / 2, f.tab.palette().color(QPalette::Window).rgb()},
        {1, 10, white},                                         // the raised highlight of tab 0
    };
    for (const Pixel &p : pixels)
        EXPECT_EQ(plain.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;

    f.pressTab(1);
    const QImage focused = f.render();
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&f.tab, &focusOut);
    EXPECT_FALSE(f.tab.focusRectShown());
    const QImage unfocused = f.render();

    // Only dots of the outline (4, 3) - (width - 4, 18) on the highlight
    // differ, each inverted.
    const QRect hl = f.tab.highlightRect();
    const QRect outline(hl.x() + 4, hl.y() + 3, hl.width() - 7, 16);
    int inverted = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb a = focused.pixel(x, y);
            const QRgb b = unfocused.pixel(x, y);
            if (a == b)
                continue;
            ++inverted;
            const bool onOutline = outline.contains(x, y)
                && (x == outline.left() || x == outline.right() || y == outline.top()
                    || y == outline.bottom());
            EXPECT_TRUE(onOutline) << x << "," << y;
            EXPECT_EQ(qRgb(255 - qRed(a), 255 - qGreen(a), 255 - qBlue(a)), b) << x << "," << y;
        }
    }
    EXPECT_GT(inverted, outline.width()) << "the focus rectangle was drawn";
}
