#include "ui/lighttab.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

enum BorderColour { White, LightGrey, Black, Workspace };

struct BorderColours
{
    QColor colour[4];
};

BorderColours borderColours(const QPalette &palette)
{
    // QPalette has no application-workspace role; Dark is the grey that
    // stands for it in every Qt style.
    return {{QColor(255, 255, 255), QColor(224, 224, 224), QColor(0, 0, 0),
             palette.color(QPalette::Dark)}};
}

// The lines are drawn as with MoveToEx/LineTo: each segment leaves out its
// end point, where the next one starts.
class LinePen
{
public:
    explicit LinePen(QPainter &painter) : m_painter(painter) {}

    void moveTo(int x, int y) { m_at = QPoint(x, y); }
    void lineTo(int x, int y, const QColor &colour)
    {
        const QPoint to(x, y);
        if (to != m_at) {
            const QPoint step((to.x() > m_at.x()) - (to.x() < m_at.x()),
                              (to.y() > m_at.y()) - (to.y() < m_at.y()));
            m_painter.setPen(colour);
            m_painter.drawLine(m_at, to - step);
        }
        m_at = to;
    }

private:
    QPainter &m_painter;
    QPoint m_at;
};

// A tab's border on a surface whose inner height is h: raised on the
// highlight, flat in the row. The bottom inset b is 0 while tab 0 is active.
void drawTabBorder(QPainter &painter, const BorderColours &c, int x0, int r, int b, int h,
                   int rightEnd)
{
    LinePen pen(painter);
    for (int i = 0; i < 2; ++i) {
        pen.moveTo(x0 + i, h - b);
        pen.lineTo(x0 + i, 2, c.colour[i]);
        pen.lineTo(x0 + 2, i, c.colour[i]);
        pen.lineTo(r - 2, i, c.colour[i]);
        pen.moveTo(r - 2, i + 1);
        pen.lineTo(r - i - 1, 2, c.colour[2 + i]);
        pen.lineTo(r - 1 - i, rightEnd, c.colour[2 + i]);
    }
}

// Print semantics: y is the top of the text line, not its base line.
void printText(QPainter &painter, int x, int y, const QString &text)
{
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

// DrawFocusRect: every other pixel of the outline inverted, so drawing it
// twice leaves the surface as it was. right and bottom are exclusive.
void invertFocusRect(QPainter &painter, int left, int top, int right, int bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(Qt::black);
    const auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            painter.drawPoint(x, y);
    };
    for (int x = left; x < right; ++x) {
        dot(x, top);
        if (bottom - 1 != top)
            dot(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
        dot(left, y);
        if (right - 1 != left)
            dot(right - 1, y);
    }
    painter.restore();
}

} // namespace

LightTab::LightTab(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    layoutTabs();
}

void LightTab::setCaption(const QString &caption)
{
    m_layout.setCaption(caption);
    layoutTabs();
}

void LightTab::setCaption(int index, const QString &text)
{
    if (index < 0)
        return;
    m_layout.setCaption(index, text);
    layoutTabs();
}

void LightTab::setNumberOfTabs(int n)
{
    if (m_layout.setNumberOfTabs(n))
        layoutTabs();
}

void LightTab::setActiveTab(int index)
{
    if (m_layout.setActiveTab(index))
        selectTab(true);
}

QRect LightTab::tabStripRect() const
{
    return QRect(StripLeft, StripTop, width(), StripHeight);
}

QRect LightTab::highlightRect() const
{
    return m_layout.activeTabShown() ? m_highlight : QRect();
}

bool LightTab::captionsFit() const
{
    const int n = m_layout.numberOfTabs();
    if (n == 0)
        return true;
    // As wide as the raised highlight, plus the strip's right border.
    return m_layout.tabLeft(n - 1) - 1 + m_layout.tabWidth(n - 1) + 6 <= width() - 2;
}

void LightTab::layoutTabs()
{
    const QFontMetricsF metrics(font());
    m_layout.layout([&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    selectTab(false);
}

void LightTab::selectTab(bool raiseEvent)
{
    const int i = m_layout.activeTab();
    m_highlightCaption = m_layout.selectActiveTab();
    // The highlight is cleared, which takes the focus rectangle with it.
    m_focusShown = false;
    if (m_layout.activeTabShown())
        m_highlight = QRect(m_layout.tabLeft(i) - 1, StripTop - 2, m_layout.tabWidth(i) + 6,
                            StripHeight + 4);
    update();
    if (raiseEvent)
        emit tabChanged(i);
}

void LightTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const BorderColours c = borderColours(palette());
    const QColor menu = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    painter.fillRect(rect(), menu);

    // The panel's double raised frame; its top edge runs under the tabs.
    {
        LinePen pen(painter);
        const int w = width();
        const int h = height();
        for (int i = 1; i <= 2; ++i) {
            pen.moveTo(i, h - i);
            pen.lineTo(i, i + 18, c.colour[i - 1]);
            pen.lineTo(w - i, i + 18, c.colour[i - 1]);
            pen.lineTo(w - i, h - i, c.colour[i + 1]);
            pen.lineTo(i, h - i, c.colour[i + 1]);
        }
    }

    const int bottomInset = m_layout.activeTab() == 0 ? 0 : 1;
    painter.save();
    const QRect strip = tabStripRect();
    painter.setClipRect(strip);
    painter.translate(strip.topLeft());
    painter.fillRect(QRect(0, 0, strip.width(), strip.height()), menu);
    for (int i = 0; i < m_layout.numberOfTabs(); ++i) {
        const int left = m_layout.tabLeft(i);
        drawTabBorder(painter, c, left, left + m_layout.tabWidth(i), bottomInset, StripHeight,
                      StripHeight);
        painter.setPen(text);
        printText(painter, left + 5, 3, m_layout.caption(i));
    }
    painter.restore();

    const QRect highlight = highlightRect();
    if (highlight.isEmpty())
        return;
    painter.setClipRect(highlight);
    painter.translate(highlight.topLeft());
    const int w = highlight.width();
    const int h = highlight.height();
    painter.fillRect(QRect(0, 0, w, h), menu);
    drawTabBorder(painter, c, 0, w, m_layout.activeTab() == 0 ? 0 : 2, h, h - 1);
    painter.setPen(text);
    printText(painter, 9, 4, m_highlightCaption);
    if (m_focusShown)
        invertFocusRect(painter, 4, 3, w - 3, 19);
}

void LightTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void LightTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layoutTabs();
}

void LightTab::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The highlight lies over the active tab and takes no presses.
    if (highlightRect().contains(pos) || !tabStripRect().contains(pos))
        return;
    const int pressed = m_layout.tabAt(pos.x() - StripLeft);
    if (pressed < 0)
        return;
    if (pressed != m_layout.activeTab()) {
        m_layout.setActiveTab(pressed);
        selectTab(true);
    }
    m_focusShown = !m_focusShown;
    update();
}

void LightTab::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Drawing the inverted rectangle again would erase it; only erase, so a
    // focus that came without a press leaves no stray rectangle.
    m_focusShown = false;
    update();
}
