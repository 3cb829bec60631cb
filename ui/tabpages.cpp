/*
 * Ties a LightTab to its pages. The constructor writes the page captions into the strip and sets
 * one tab per page. Every tabChanged from the strip calls show, so a mouse selection and select()
 * take the same path.
 */
#include "ui/tabpages.h"

#include "ui/lighttab.h"
#include "ui/tabpage.h"

#include <algorithm>
#include <utility>

TabPages::TabPages(LightTab &strip, std::vector<TabPage *> pages)
    : QObject(&strip)
    , m_strip(strip)
    , m_pages(std::move(pages))
{
    Q_ASSERT(m_pages.size() <= size_t(TabLayout::MaxTabs));
    // The tabs beyond the pages keep their default captions.
    QString caption = TabLayout::defaultCaption();
    for (int i = 0; i < count(); ++i)
        caption = TabLayout::replaceCaption(caption, i, page(i)->tabCaption());
    m_strip.setCaption(caption);
    // This may fall back to tab 0 without raising tabChanged, so no page is shown here.
    m_strip.setNumberOfTabs(count());
    connect(&m_strip, &LightTab::tabChanged, this, &TabPages::show);
}

int TabPages::indexOf(const TabPage *page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void TabPages::show(int index)
{
    if (index < 0 || index >= count())
        return;
    for (int i = 0; i < count(); ++i)
        if (i != index)
            page(i)->hide();
    const QRect tab = m_strip.geometry();
    TabPage *shown = page(index);
    // Inset from the strip's geometry: 10 pixels at each side, 25 below its top and 5 above its
    // bottom.
    shown->setGeometry(tab.left() + 10, tab.top() + 25, tab.width() - 20, tab.height() - 30);
    shown->raise();
    shown->show();
}

void TabPages::select(const TabPage *page)
{
    const int index = indexOf(page);
    if (index >= 0)
        m_strip.setActiveTab(index);
}
