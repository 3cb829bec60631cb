#pragma once

#include "lcd/lcdhistory.h"
#include "lcd/lcdlogo.h"

#include <QImage>
#include <QPoint>
#include <QRect>

// What the LCD page edits, without a widget: the logo with its history,
// the pen and the stroke in progress, the zoom and the grid, and the line
// of text being placed. Positions are logo pixels. The page shows it and
// repaints what each pointer call reports changed.
class LcdEditor
{
public:
    LcdLogo &logo() { return m_logo; }
    const LcdLogo &logo() const { return m_logo; }
    LcdHistory &history() { return m_history; }
    const LcdHistory &history() const { return m_history; }

    // Black (the default) or white; 1 or 3 pixels wide.
    bool penBlack() const { return m_penBlack; }
    void setPenBlack(bool black) { m_penBlack = black; }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width) { m_penWidth = width; }

    // Nothing changes the logo, or how it is shown, while the busy work
    // runs; disabling ends the stroke in progress.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The pointer on the logo. Every button draws and a stroke lasts until
    // the last one is released; while text is placed, the pointer drags
    // the text instead. press and move return the pixels they changed
    // (the whole logo for a dragged text), empty when nothing changed.
    QRect press(QPoint at);
    QRect move(QPoint at, Qt::MouseButtons buttons);
    // True when a stroke ended here and became a step.
    bool release(Qt::MouseButtons buttons);
    // True when a stroke was in progress; it becomes a step.
    bool endStroke();

    // Runs a command that changes the logo as one step; a stroke in
    // progress ends first.
    template <typename Change> void apply(LcdHistory::Step step, Change change)
    {
        endStroke();
        const LcdLogo before = m_logo;
        change(m_logo);
        m_history.record(step, before, m_logo);
    }
    // Undo and redo, one finished command each; false while disabled or
    // when there is nothing to take back.
    bool undo();
    bool redo();
    // Steps taken before (the logo at start-up) are not for taking back.
    void forgetHistory() { m_history.clear(); }

    // 1 shows the logo on the page only; up to largest (at most 8, what the
    // screen holds) also in a window of its own. True when the zoom changed.
    int zoom() const { return m_zoom; }
    bool setZoom(int zoom, int largest);
    bool gridShown() const { return m_grid; }
    // True when the grid changed.
    bool setGridShown(bool on);

    // A line of text placed on the logo before it becomes a step; it starts
    // at (8, 8) and the pointer drags it.
    bool placingText() const { return m_placingText; }
    void startText();
    // The text's black or white pixels; the preview follows.
    void setTextInk(const QImage &ink, bool black);
    QPoint textPosition() const { return m_textAt; }
    // Ends the placing; apply makes the text one step on the logo.
    void finishText(bool apply);
    // The logo as shown: with the text being placed, if any.
    const LcdLogo &shownLogo() const { return m_placingText ? m_preview : m_logo; }
    // The preview itself, for a view that shows it while text is placed.
    const LcdLogo &textPreview() const { return m_preview; }

private:
    QRect dot(QPoint at);
    void stampText();

    LcdLogo m_logo;
    LcdHistory m_history;
    bool m_enabled = true;
    bool m_penBlack = true;
    int m_penWidth = 1;
    // The last pen position of the stroke, for the line to the next one.
    QPoint m_lastPen;
    int m_zoom = 1;
    bool m_grid = false;
    bool m_placingText = false;
    bool m_draggingText = false;
    QPoint m_textAt;
    QPoint m_textGrab;
    QImage m_textInk;
    bool m_textBlack = true;
    LcdLogo m_preview;
};
