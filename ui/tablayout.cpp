/*
 * Keeps all captions in one string of "|"-separated fields and derives the tab positions from it.
 * layout stores the left edges and widths that tabAt reads, so it must run again after the
 * captions or the tab count change. The setters check their range and return false on refusal.
 */
#include "ui/tablayout.h"

#include <QtMath>

QString TabLayout::defaultCaption()
{
    return QStringLiteral("Tab0|Tab1|Tab2|Tab3|Tab4|Tab5|Tab6|Tab7|Tab8|Tab9|");
}

QString TabLayout::emptyCaptionFallback()
{
    return QStringLiteral("Tab1|Tab2|Tab3");
}

QString TabLayout::captionField(const QString &caption, int index)
{
    if (index < 0)
        return QString();
    // Fields count from 0: "A|B|" gives "A" for 0, "B" for 1 and "" from 2 on.
    return caption.section(u'|', index, index);
}

QString TabLayout::replaceCaption(const QString &caption, int index, const QString &text)
{
    if (index < 0)
        return caption;
    QString result = caption;
    qsizetype start = 0; // first character of field index
    // Walks past index separators and appends "|" where they run out. Replacing field 2 of "A"
    // with "X" grows it to "A|||" and gives "A||X|".
    for (int i = 0; i < index; ++i) {
        const qsizetype bar = result.indexOf(u'|', start);
        if (bar < 0) {
            result += u'|';
            start = result.size();
        } else {
            start = bar + 1;
        }
    }
    qsizetype end = result.indexOf(u'|', start);
    if (end < 0) {
        result += u'|';
        end = result.size() - 1;
    }
    return result.left(start) + text + result.mid(end);
}

void TabLayout::setCaption(int index, const QString &text)
{
    m_caption = replaceCaption(m_caption, index, text);
}

bool TabLayout::setNumberOfTabs(int n)
{
    if (n < 0 || n > MaxTabs)
        return false;
    // The active tab must be one of the n that remain.
    if (n <= m_activeTab)
        m_activeTab = 0;
    m_numberOfTabs = n;
    return true;
}

bool TabLayout::setActiveTab(int index)
{
    if (index < 0 || index >= MaxTabs)
        return false;
    m_activeTab = index;
    return true;
}

void TabLayout::layout(const std::function<qreal(const QString &)> &textWidth)
{
    m_tabLeft.fill(0);
    m_tabWidth.fill(0);
    m_tabLeft[0] = FirstTabLeft;
    for (int i = 0; i < m_numberOfTabs; ++i) {
        // Example: a caption 40.4 pixels wide gives qRound(55.4) = 55, so after tab 0 at 2 the
        // next tab starts at 57.
        m_tabWidth[i] = qRound(textWidth(caption(i)) + TabMargin);
        if (i > 0)
            m_tabLeft[i] = m_tabLeft[i - 1] + m_tabWidth[i - 1];
    }
}

int TabLayout::tabAt(int x) const
{
    const int n = m_numberOfTabs;
    if (n <= 0)
        return -1;
    if (x <= m_tabLeft[0] || x > m_tabLeft[n - 1] + m_tabWidth[n - 1])
        return -1;
    // A press exactly on a tab's left edge still belongs to the tab before.
    int i = 0;
    while (i < n && m_tabLeft[i] < x)
        ++i;
    return i - 1;
}

QString TabLayout::selectActiveTab()
{
    // The fallback is stored, so later caption() calls return it too.
    if (m_caption.isEmpty())
        m_caption = emptyCaptionFallback();
    return caption(m_activeTab);
}
