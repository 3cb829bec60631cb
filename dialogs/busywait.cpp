/*
 * Waits for work on a thread, or for a QProcess, inside a local QEventLoop that skips user input,
 * so the caller's thread keeps painting while it blocks.
 */
#include "dialogs/busywait.h"

#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

void Busy_run(const std::function<void()> &work)
{
    QEventLoop loop;
    QThread *worker = QThread::create(work);
    // The connection is queued, so quit reaches the loop in this thread after the worker thread
    // has emitted finished.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // The finished signal may already be queued; the loop then ends at once.
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished can arrive before the thread has fully ended, so wait makes the deletion follow the
    // thread's real end.
    worker->wait();
    delete worker;
}

bool Busy_waitForProcess(QProcess &process, int msecs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Errors that leave the process running keep the wait going. Only a process that has stopped
    // ends it early.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &timedOut] {
        timedOut = true;
        loop.quit();
    });
    if (msecs >= 0)
        timer.start(msecs);
    // A process that has already stopped skips the loop.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // This is also true when an error stopped the process; the caller reads the outcome from the
    // process itself.
    return !timedOut;
}
