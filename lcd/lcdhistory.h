#pragma once

#include "lcd/lcdlogo.h"

#include <deque>
#include <optional>
#include <vector>

// What the user can take back on the LCD logo. Every finished command
// (a whole stroke from press to release, a button, a load) is one step that
// keeps the logo before and after it; a step that changed nothing is not
// kept. The oldest steps go when the limit is reached.
class LcdHistory
{
public:
    enum class Step { Stroke, Invert, Clear, StatusBar, MirrorTopBottom, MirrorLeftRight, Load, Import, Download, Text };

    static constexpr int DefaultLimit = 100;

    explicit LcdHistory(int limit = DefaultLimit) : m_limit(limit < 1 ? 1 : limit) {}

    // A command starts on the logo as it is; it becomes a step at finish().
    void begin(Step step, const LcdLogo &logo);
    bool inCommand() const { return m_open.has_value(); }
    // Ends the command begun; a changed logo makes it the newest step and
    // drops what could be redone. Without a command begun nothing happens.
    void finish(const LcdLogo &logo);
    // begin() and finish() at once.
    void record(Step step, const LcdLogo &before, const LcdLogo &after);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    // The step that undo() or redo() would take; only when there is one.
    Step undoStep() const { return m_done.back().step; }
    Step redoStep() const { return m_undone.back().step; }
    int undoCount() const { return int(m_done.size()); }
    int limit() const { return m_limit; }

    // Puts the logo back as it was before the newest step; false when there
    // is none. A command still open is finished first.
    bool undo(LcdLogo &logo);
    bool redo(LcdLogo &logo);
    void clear();

private:
    struct Entry
    {
        Step step;
        LcdLogo before;
        LcdLogo after;
    };

    int m_limit;
    std::deque<Entry> m_done;
    std::vector<Entry> m_undone;
    std::optional<Entry> m_open;
};
