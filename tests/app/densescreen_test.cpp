// The real program on a screen of 96 and of 192 dpi, each an Xvfb of its
// own with the density set the way desktops set it (Xft.dpi among the X
// resources): the window, and with it the LCD picture at one screen pixel
// for each logo pixel, keeps its size in screen pixels.
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The size of the mapped main window on the display, or an empty size
// after the time limit.
QSize mappedWindowSize(const QByteArray &display, int msecs)
{
    Display *x = XOpenDisplay(display.constData());
    if (!x)
        return {};
    QSize found;
    QElapsedTimer clock;
    clock.start();
    while (found.isEmpty() && clock.elapsed() < msecs) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found.isEmpty(); ++i) {
                XWindowAttributes a;
                char *name = nullptr;
                if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && !a.override_redirect
                    && XFetchName(x, children[i], &name) && QByteArray(name).startsWith("Marlune V"))
                    found = QSize(a.width, a.height);
                if (name)
                    XFree(name);
            }
            XFree(children);
        }
        if (found.isEmpty())
            QThread::msleep(50);
    }
    XCloseDisplay(x);
    return found;
}

// What xrdb does for a desktop's density setting.
bool setDensity(const QByteArray &display, int dpi)
{
    Display *x = XOpenDisplay(display.constData());
    if (!x)
        return false;
    const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
    XChangeProperty(x, DefaultRootWindow(x), XInternAtom(x, "RESOURCE_MANAGER", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(resources.constData()),
                    int(resources.size()));
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

QSize windowSizeAt(int dpi, const QString &program)
{
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-dpi"),
                                          QString::number(dpi), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    // Xvfb writes its display number once it accepts clients.
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.endsWith('\n') && clock.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    const QByteArray display = ':' + number.trimmed();
    EXPECT_FALSE(number.trimmed().isEmpty()) << "Xvfb did not start: " << server.readAllStandardError().toStdString();

    QSize size;
    if (!number.trimmed().isEmpty() && setDensity(display, dpi)) {
        QProcess marlune;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        marlune.setProcessEnvironment(env);
        marlune.start(program, {});
        size = mappedWindowSize(display, 30000);
        marlune.kill();
        marlune.waitForFinished(5000);
    }
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    return size;
}

TEST(DenseScreen, TheWindowKeepsItsSizeInScreenPixelsAt192Dpi)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        << "Xvfb is missing (package xvfb)";
    // A copy of the program folder's executables, so that its settings go
    // to a folder of the test's own.
    QTemporaryDir dir;
    for (const char *name : {"Marlune", "marlune_window.so"}) {
        const QString to = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + QLatin1String(name), to)) << name;
    }
    const QString program = dir.filePath(QStringLiteral("Marlune"));
    // A language chosen already: no first-start question before the window.
    ASSERT_TRUE(testfiles::write(dir.filePath(QStringLiteral("marlune.cfg")), "[Marlune]\r\nSprache=1000\r\n"));

    const QSize normal = windowSizeAt(96, program);
    const QSize dense = windowSizeAt(192, program);
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_EQ(dense, normal);
}

} // namespace
