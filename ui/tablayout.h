#pragma once

#include <QString>

#include <array>
#include <functional>

// What the tab strip knows without a window: its captions, how many tabs it
// shows, which one is active, where each tab lies in the tab row and which
// tab a press hits. LightTab draws from it.
class TabLayout
{
public:
    static constexpr int MaxTabs = 10;
    static constexpr int FirstTabLeft = 2;
    // Every tab is its caption's width plus this margin.
    static constexpr int TabMargin = 15;

    static QString defaultCaption();       // "Tab0|Tab1|...|Tab9|"
    static QString emptyCaptionFallback(); // "Tab1|Tab2|Tab3"

    // Field index of caption split at "|"; "" when there is no such field.
    static QString captionField(const QString &caption, int index);
    // Field index replaced by text; the "|" that ended the old field stays.
    // Missing separators are added, so the new field always ends in "|".
    static QString replaceCaption(const QString &caption, int index, const QString &text);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QString caption(int index) const { return captionField(m_caption, index); }
    void setCaption(int index, const QString &text);

    int numberOfTabs() const { return m_numberOfTabs; }
    // Refuses anything outside 0..MaxTabs. When the active tab would no
    // longer exist, tab 0 becomes active (the caller raises no event).
    bool setNumberOfTabs(int n);

    int activeTab() const { return m_activeTab; }
    // Refuses anything outside 0..MaxTabs - 1; a tab beyond numberOfTabs()
    // may be active but has no place in the row.
    bool setActiveTab(int index);
    bool activeTabShown() const { return m_activeTab < m_numberOfTabs; }

    // Measures the captions of the shown tabs; tabs beyond them get 0.
    void layout(const std::function<qreal(const QString &)> &textWidth);
    int tabLeft(int index) const { return m_tabLeft.at(index); }
    int tabWidth(int index) const { return m_tabWidth.at(index); }

    // The tab hit by a press at x in tab-row pixels, -1 when the press is
    // left of the first tab's inner edge or beyond the last tab.
    int tabAt(int x) const;

    // Selecting the active tab: an empty Caption is replaced by the
    // fallback first. Returns the caption the highlight shows.
    QString selectActiveTab();

private:
    QString m_caption = defaultCaption();
    int m_numberOfTabs = 4;
    int m_activeTab = 0;
    std::array<int, MaxTabs> m_tabLeft{};
    std::array<int, MaxTabs> m_tabWidth{};
};
