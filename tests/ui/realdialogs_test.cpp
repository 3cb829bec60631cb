// The real prompter's dialogs, as a user meets them: each shown by a small
// program on an Xvfb of the test's own and answered with key presses sent
// through the X server.
#include "support/privatexvfb.h"
#include "support/processrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace {

// An Xvfb on a free display, for the life of the object.
class PrivateXServer
{
public:
    PrivateXServer()
        : m_server({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")})
    {
        if (!m_server.display().isEmpty())
            m_x = XOpenDisplay(m_server.display().constData());
    }
    ~PrivateXServer()
    {
        if (m_x)
            XCloseDisplay(m_x);
    }
    Display *x() const { return m_x; }
    QByteArray display() const { return m_server.display(); }

    // The viewable top-level window of that title, or 0 after the time limit.
    Window waitForWindow(const QByteArray &title, int msecs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < msecs) {
            Window root = 0, parent = 0;
            Window *children = nullptr;
            unsigned count = 0;
            Window found = 0;
            if (XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count && !found; ++i) {
                    XWindowAttributes a;
                    char *name = nullptr;
                    if (XGetWindowAttributes(m_x, children[i], &a) && a.map_state == IsViewable
                        && XFetchName(m_x, children[i], &name) && title == name)
                        found = children[i];
                    if (name)
                        XFree(name);
                }
                XFree(children);
            }
            if (found)
                return found;
            QThread::msleep(50);
        }
        return 0;
    }

    // Gives the window the keyboard, as a click on it would, then presses
    // and releases each key in turn.
    void press(Window window, const QList<KeySym> &keys) const
    {
        XSetInputFocus(m_x, window, RevertToParent, CurrentTime);
        XSync(m_x, False);
        QThread::msleep(200);
        for (const KeySym key : keys) {
            for (const int type : {KeyPress, KeyRelease}) {
                XKeyEvent event{};
                event.type = type;
                event.display = m_x;
                event.window = window;
                event.root = DefaultRootWindow(m_x);
                event.time = CurrentTime;
                event.same_screen = True;
                event.keycode = XKeysymToKeycode(m_x, key);
                XSendEvent(m_x, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                           reinterpret_cast<XEvent *>(&event));
            }
            XSync(m_x, False);
            QThread::msleep(20);
        }
    }

private:
    PrivateXvfb m_server;
    Display *m_x = nullptr;
};

// Lower-case letters, digits, blanks and dots as their keys.
QList<KeySym> typing(const QString &text)
{
    QList<KeySym> keys;
    for (const QChar c : text)
        keys << (c == u' ' ? XK_space : c == u'.' ? XK_period : KeySym(c.unicode()));
    return keys;
}

TEST(RealDialogs, AnsweredFromTheKeyboard)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is missing (package xvfb)";
    const PrivateXServer server;
    ASSERT_NE(server.x(), nullptr) << "Xvfb did not start";
    // A folder whose name needs no shifted keys.
    const QString folder = QDir::tempPath() + QStringLiteral("/realdialogs-%1").arg(getpid());
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case
    {
        const char *what;
        QStringList arguments;
        QByteArray title;
        QList<KeySym> keys;
        QByteArray answer;
    };
    const Case cases[] = {
        // A name that does not exist yet, typed into the open dialog, comes
        // back as a full path in the folder the dialog opened in.
        {"a typed name in the open dialog", {"open", folder}, "Probe open",
         typing(QStringLiteral("picked logo.raw")) << XK_Return, "[" + (folder + "/picked logo.raw").toUtf8() + "]"},
        // The save dialog starts with the proposed name: Return takes it.
        {"Return in a save dialog with a proposed name", {"save", folder, "logo-fb.m1v"}, "Probe save", {XK_Return},
         "[" + (folder + "/logo-fb.m1v").toUtf8() + "]"},
        {"Return on a question", {"question"}, "Probe question", {XK_Return}, "[yes]"},
        {"Escape on a question", {"question"}, "Probe question", {XK_Escape}, "[no]"},
        {"a cancelled input box", {"input"}, "Probe input", typing(QStringLiteral("12000")) << XK_Escape, "[]"},
        // The default text comes selected: typing replaces it.
        {"a confirmed input box", {"input"}, "Probe input", typing(QStringLiteral("12000")) << XK_Return,
         "[12000]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testprocess::Options options;
        options.arguments = c.arguments;
        options.unset = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("WAYLAND_DISPLAY")};
        options.set = {{QStringLiteral("DISPLAY"), QString::fromLatin1(server.display())}};
        options.timeoutMs = 10000;
        testprocess::Running probe(QStringLiteral(PROMPTER_PROBE), options);
        const Window dialog = server.waitForWindow(c.title, 20000);
        EXPECT_NE(dialog, Window(0)) << "no window " << c.title.constData();
        if (dialog)
            server.press(dialog, c.keys);
        const testprocess::Run run = probe.finish();
        if (run.ending == testprocess::Ending::TimedOut) {
            ADD_FAILURE() << "the dialog did not close";
            continue;
        }
        EXPECT_EQ(run.out.trimmed().toStdString(), c.answer.toStdString()) << run;
    }
    QDir(folder).removeRecursively();
}

} // namespace
