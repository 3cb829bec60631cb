#include "base/busywait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

std::function<bool(QObject *, QEvent *)> &inputGate()
{
    static std::function<bool(QObject *, QEvent *)> gate;
    return gate;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Drops user input on its way to the widgets, except what the gate lets
// through. Unlike a loop that leaves out user input altogether, this lets a
// close request arrive now instead of inside the next modal dialog, where
// it would be lost.
class InputFilter : public QObject
{
public:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        // The window hands its input on to the widget; that is where it is judged.
        if (!isUserInput(event->type()) || !target->isWidgetType())
            return false;
        const auto &gate = inputGate();
        return !(gate && gate(target, event));
    }
};

} // namespace

void setBusyInputGate(std::function<bool(QObject *target, QEvent *event)> gate)
{
    inputGate() = std::move(gate);
}

void runWhileBusy(const std::function<void()> &work)
{
    QEventLoop loop;
    QThread *worker = QThread::create(work);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // The finished signal may already be queued; the loop then ends at once.
    if (!worker->isFinished()) {
        InputFilter filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&filter);
    }
    worker->wait();
    delete worker;
}

bool waitForProcessWhileBusy(QProcess &process, int msecs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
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
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return !timedOut;
}
