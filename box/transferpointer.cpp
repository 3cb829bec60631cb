#include "box/transferframe.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

void normalPointerDuring(const std::function<void()> &prompt)
{
    // Only under a busy pointer; an application without one has none to lift.
    const bool busyPointer =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::overrideCursor();
    if (busyPointer)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    prompt();
    if (busyPointer)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

void showNormalPointerDuringPrompts()
{
    setPromptFrame(normalPointerDuring);
}
