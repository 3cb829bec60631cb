#pragma once

#include <QString>

// The window's busy state while long work runs: the controls locked, a
// status line, and pending events let through so the window stays drawn.
class BusyState
{
public:
    virtual ~BusyState() = default;

    virtual void lockControls() = 0;
    virtual void unlockControls() = 0;
    // Let pending window events run once.
    virtual void processEvents() = 0;
    // A status line the user sees while long work runs; "" clears it.
    virtual void setStatusText(const QString &text) = 0;
};

// Locks the controls for its lifetime; unlock() ends it early (once).
class BusyScope
{
public:
    explicit BusyScope(BusyState &busy) : m_busy(&busy) { m_busy->lockControls(); }
    ~BusyScope() { unlock(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    void unlock()
    {
        if (m_busy)
            m_busy->unlockControls();
        m_busy = nullptr;
    }

private:
    BusyState *m_busy;
};
