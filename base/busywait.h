#pragma once

#include <functional>

class QEvent;
class QObject;
class QProcess;

// Long work never freezes the window: these wait in a local event loop that
// leaves out user input, so windows keep painting and status texts show,
// but nothing can be clicked or typed meanwhile.

// Runs work on a worker thread and returns when it has finished. User
// input to widgets is dropped meanwhile unless the input gate lets it
// through; window-system requests such as closing still arrive.
void runWhileBusy(const std::function<void()> &work);
// Decides which user input reaches a widget during runWhileBusy (true: it
// does), for the controls that stay usable while busy: a Cancel button,
// the menus, the tab strip. Without a gate, none does.
void setBusyInputGate(std::function<bool(QObject *target, QEvent *event)> gate);

// Waits until a started process has finished, at most msecs (-1: no
// limit). false when the time ran out; the process is then still running.
bool waitForProcessWhileBusy(QProcess &process, int msecs);
