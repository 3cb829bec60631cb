/*
 * Turns pointer calls into logo changes and history steps: press opens a Stroke command in the
 * history, move draws lines on from the last pen position, and a release with no buttons left
 * finishes the command. While text is being placed, the same calls drag the stamped preview
 * instead, and finishText copies that preview onto the logo as one Text step. The returned
 * rectangles name the logo pixels to repaint.
 */
#include "lcd/lcdeditor.h"

#include <QtGlobal>

void LcdEditor::setEnabled(bool enabled)
{
    // Disabling ends an open stroke first, so the part already drawn becomes a step.
    if (!enabled)
        endStroke();
    m_enabled = enabled;
}

QRect LcdEditor::press(QPoint at)
{
    if (!m_enabled)
        return {};
    if (m_placingText) {
        m_draggingText = true;
        m_textGrab = at;
        return {};
    }
    // A second button pressed during a stroke keeps the command already open.
    if (!m_history.inCommand())
        m_history.begin(LcdHistory::Step::Stroke, m_logo);
    m_lastPen = at;
    return dot(at);
}

QRect LcdEditor::move(QPoint at, Qt::MouseButtons buttons)
{
    if (!m_enabled)
        return {};
    if (m_placingText) {
        if (!m_draggingText)
            return {};
        // The text moves by the pointer's offset since the last call: grabbed at (10, 10) and
        // moved to (13, 9), it goes 3 right and 1 up.
        m_textAt += at - m_textGrab;
        m_textGrab = at;
        stampText();
        return QRect(0, 0, LcdLogo::Width, LcdLogo::Height);
    }
    // Left together with another button draws nothing, but the stroke goes
    // on from here.
    const QPoint from = m_lastPen;
    m_lastPen = at;
    if (buttons != Qt::LeftButton)
        return {};
    // With no command open, a left-button move starts a stroke here.
    if (!m_history.inCommand()) {
        m_history.begin(LcdHistory::Step::Stroke, m_logo);
        return dot(at);
    }
    m_logo.line(from.x(), from.y(), at.x(), at.y(), m_penBlack, m_penWidth);
    // The line's box and the bold pen's reach around it.
    return QRect(from, at).normalized().adjusted(-1, -1, 1, 1);
}

bool LcdEditor::release(Qt::MouseButtons buttons)
{
    if (buttons != Qt::NoButton)
        return false;
    m_draggingText = false;
    return endStroke();
}

bool LcdEditor::endStroke()
{
    if (!m_history.inCommand())
        return false;
    m_history.finish(m_logo);
    return true;
}

QRect LcdEditor::dot(QPoint at)
{
    m_logo.dot(at.x(), at.y(), m_penBlack, m_penWidth);
    // The 3 x 3 box around the point covers both pen widths.
    return QRect(at.x() - 1, at.y() - 1, 3, 3);
}

bool LcdEditor::undo()
{
    if (!m_enabled)
        return false;
    return m_history.undo(m_logo);
}

bool LcdEditor::redo()
{
    if (!m_enabled)
        return false;
    return m_history.redo(m_logo);
}

bool LcdEditor::setZoom(int zoom, int largest)
{
    zoom = qBound(1, zoom, largest);
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    return changed;
}

bool LcdEditor::setGridShown(bool on)
{
    const bool changed = on != m_grid;
    m_grid = on;
    return changed;
}

void LcdEditor::startText()
{
    endStroke();
    m_placingText = true;
    m_draggingText = false;
    m_textAt = QPoint(8, 8);
    m_textInk = QImage();
    stampText();
}

void LcdEditor::setTextInk(const QImage &ink, bool black)
{
    m_textInk = ink;
    m_textBlack = black;
    stampText();
}

void LcdEditor::stampText()
{
    m_preview = m_logo;
    if (!m_textInk.isNull())
        m_preview.stamp(m_textInk, m_textAt, m_textBlack);
}

void LcdEditor::finishText(bool apply)
{
    if (!m_placingText)
        return;
    // The preview is copied before the flags change; the step then replaces the whole logo with
    // it.
    const LcdLogo withText = m_preview;
    m_placingText = false;
    m_draggingText = false;
    if (apply)
        this->apply(LcdHistory::Step::Text, [&](LcdLogo &logo) { logo = withText; });
}
