/*
 * Keeps a capped deque of finished steps and a stack of undone ones. begin opens a command whose
 * before is the logo at that moment, and finish, undo and redo all close an open command before
 * doing anything else.
 */
#include "lcd/lcdhistory.h"

void LcdHistory::begin(Step step, const LcdLogo &logo)
{
    if (m_open)
        finish(logo);
    m_open = Entry{step, logo, logo};
}

void LcdHistory::finish(const LcdLogo &logo)
{
    if (!m_open)
        return;
    Entry entry = std::move(*m_open);
    m_open.reset();
    record(entry.step, entry.before, logo);
}

void LcdHistory::record(Step step, const LcdLogo &before, const LcdLogo &after)
{
    // An unchanged logo, such as after a failed load, leaves both the history and the redo stack
    // untouched.
    if (before == after)
        return;
    m_undone.clear();
    m_done.push_back(Entry{step, before, after});
    while (int(m_done.size()) > m_limit)
        m_done.pop_front();
}

bool LcdHistory::undo(LcdLogo &logo)
{
    finish(logo);
    if (m_done.empty())
        return false;
    logo = m_done.back().before;
    m_undone.push_back(std::move(m_done.back()));
    m_done.pop_back();
    return true;
}

bool LcdHistory::redo(LcdLogo &logo)
{
    finish(logo);
    if (m_undone.empty())
        return false;
    logo = m_undone.back().after;
    m_done.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    return true;
}

void LcdHistory::clear()
{
    m_done.clear();
    m_undone.clear();
    m_open.reset();
}
