#pragma once

#include <QObject>
#include <QString>

#include <vector>

class LightTab;
class TabPage;

// The pages of a tab strip, in tab order. The strip shows one tab for each
// page with the page's own caption, and a selected tab shows its page in the
// strip's frame; nothing else counts the pages.
class TabPages : public QObject
{
    Q_OBJECT

public:
    // At most TabLayout::MaxTabs pages, each captioned by its tabCaption().
    // The pages stay hidden where they are until their tab is selected.
    TabPages(LightTab &strip, std::vector<TabPage *> pages);

    int count() const { return int(m_pages.size()); }
    TabPage *page(int index) const { return m_pages.at(size_t(index)); }
    const std::vector<TabPage *> &pages() const { return m_pages; }
    // -1 for a page that is not one of these.
    int indexOf(const TabPage *page) const;

    // Shows page index inside the strip's frame and hides the others; an
    // index without a page changes nothing.
    void show(int index);
    // Selects the page's tab, which shows it.
    void select(const TabPage *page);

private:
    LightTab &m_strip;
    std::vector<TabPage *> m_pages;
};
