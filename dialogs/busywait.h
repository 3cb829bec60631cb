#pragma once

#include <functional>

class QProcess;

// Long work never freezes the window: these wait in a local event loop that
// leaves out user input, so windows keep painting and status texts show,
// but nothing can be clicked or typed meanwhile.

// Runs work on a worker thread and returns when it has finished.
void Busy_run(const std::function<void()> &work);

// Waits until a started process has finished, at most msecs (-1: no
// limit). false when the time ran out; the process is then still running.
bool Busy_waitForProcess(QProcess &process, int msecs);
