#pragma once

#include "ui/tablayout.h"

#include <QRect>
#include <QWidget>

// Marlune's own tab strip: a row of captioned tabs over a double raised
// panel, the active tab redrawn raised on a highlight laid over it. Reports
// every selection by tabChanged; the owner switches its pages there.
class LightTab : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int NumberOfTabs READ numberOfTabs WRITE setNumberOfTabs)
    Q_PROPERTY(int ActiveTab READ activeTab WRITE setActiveTab)

public:
    // The tab row: at (3, 2), the control's full width, 17 pixels high.
    static constexpr int StripLeft = 3;
    static constexpr int StripTop = 2;
    static constexpr int StripHeight = 17;

    explicit LightTab(QWidget *parent = nullptr);

    // All captions, each followed by "|".
    QString caption() const { return m_layout.caption(); }
    void setCaption(const QString &caption);
    QString caption(int index) const { return m_layout.caption(index); }
    void setCaption(int index, const QString &text);

    int numberOfTabs() const { return m_layout.numberOfTabs(); }
    // At most TabLayout::MaxTabs; larger values are ignored. Raises no event,
    // even when the active tab falls back to 0.
    void setNumberOfTabs(int n);

    int activeTab() const { return m_layout.activeTab(); }
    // Selects the tab and raises tabChanged, also when it was active.
    void setActiveTab(int index);

    const TabLayout &tabLayout() const { return m_layout; }
    QRect tabStripRect() const;
    // The highlight over the active tab; empty when no tab is shown raised.
    QRect highlightRect() const;
    // True when every shown tab, raised, lies within the control's width.
    bool captionsFit() const;
    bool focusRectShown() const { return m_focusShown; }

signals:
    void tabChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void layoutTabs();
    void selectTab(bool raiseEvent);

    TabLayout m_layout;
    QRect m_highlight;
    QString m_highlightCaption;
    bool m_focusShown = false;
};
