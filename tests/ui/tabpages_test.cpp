/*
 * Tests that TabPages ties a LightTab strip to a list of TabPage widgets. The strip's first
 * captions come from the pages, and each active tab shows its page alone inside the strip's frame.
 * select and show with an unknown page or index change nothing. FourPages builds four hidden blank
 * pages and a strip under one window, then hands them to TabPages.
 */
#include "ui/lighttab.h"
#include "ui/tabpage.h"
#include "ui/tabpages.h"

#include "base/texts.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class NoTexts : public Texts
{
public:
    // Every catalogue lookup gives an empty string, as the pages need no texts.
    QString catalogueText(int) const override { return QString(); }
};

// A page with nothing on it.
class PlainPage : public TabPage
{
public:
    PlainPage(const Texts &texts, QWidget *parent, QString caption)
        : TabPage(texts, parent)
        , m_caption(std::move(caption))
    {
    }
    QString tabCaption() const override { return m_caption; }
    void applyTexts() override {}
    void setControlsEnabled(bool) override {}
    void installDrops(const FileAction &, QSet<const QWidget *> &) override {}

private:
    QString m_caption;
};

// A window of four pages under one strip.
struct FourPages
{
    FourPages()
    {
        // The strip is placed before TabPages is built.
        strip->setGeometry(8, 0, 457, 225);
        for (const char *caption : {"one", "two", "three", "four"}) {
            pages.push_back(new PlainPage(texts, &window, QString::fromLatin1(caption)));
            // Pages start hidden, so shownPage reflects only what TabPages shows.
            pages.back()->hide();
        }
        tabs = std::make_unique<TabPages>(*strip, pages);
        window.show();
    }

    // The one page shown, or -1 when not exactly one is.
    int shownPage() const
    {
        // Stays -1 when no page is visible; a second visible page also returns -1.
        int shown = -1;
        for (int i = 0; i < int(pages.size()); ++i)
            if (pages[size_t(i)]->isVisibleTo(&window)) {
                if (shown >= 0)
                    return -1;
                shown = i;
            }
        return shown;
    }

    NoTexts texts;
    QWidget window;
    // Parented to window, so the window deletes the strip, like the pages.
    LightTab *strip = new LightTab(&window);
    std::vector<TabPage *> pages;
    // Declared last, so it is destroyed before the window, strip and pages it refers to.
    std::unique_ptr<TabPages> tabs;
};

} // namespace

TEST(TabPages, TheStripHasATabCaptionedByEachPage)
{
    FourPages f;
    EXPECT_EQ(f.strip->numberOfTabs(), 4);
    // The four page captions replace the first four fields, and the rest keep their defaults.
    EXPECT_EQ(f.strip->caption(), "one|two|three|four|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|");
    EXPECT_EQ(f.tabs->count(), 4);
    EXPECT_EQ(f.tabs->indexOf(f.pages[3]), 3);
    EXPECT_EQ(f.tabs->indexOf(nullptr), -1);
}

TEST(TabPages, EachTabShowsItsPageAloneInTheStripsFrame)
{
    FourPages f;
    // Revisits tab 3 after the others, so each switch must hide the page shown before.
    for (int tab : {3, 0, 2, 1, 3}) {
        f.strip->setActiveTab(tab);
        EXPECT_EQ(f.shownPage(), tab);
        // The frame lies 10 pixels inside the strip's left and right edges (18 = 8 + 10, 455 = 465
        // - 10), 25 below its top and 5 above its bottom.
        EXPECT_EQ(f.pages[size_t(tab)]->geometry(), QRect(18, 25, 437, 195)) << tab;
    }
    f.tabs->select(f.pages[0]);
    EXPECT_EQ(f.strip->activeTab(), 0);
    EXPECT_EQ(f.shownPage(), 0);
}

TEST(TabPages, AnIndexWithoutAPageChangesNothing)
{
    FourPages f;
    f.strip->setActiveTab(3);
    // Indexes 4 and 9 lie past the four pages, and -1 lies below them.
    for (int index : {4, -1, 9}) {
        f.tabs->show(index);
        EXPECT_EQ(f.shownPage(), 3) << index;
    }
    // Selecting a null page leaves the active tab at 3.
    f.tabs->select(nullptr);
    EXPECT_EQ(f.strip->activeTab(), 3);
}
