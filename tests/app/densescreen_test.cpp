// The real program on a screen of 96 and of 192 dpi, each an Xvfb of its
// own with the density set the way desktops set it (Xft.dpi among the X
// resources): the whole window grows by the screen's whole scale factor,
// and every LCD pixel is a crisp block of screen pixels that the pointer
// hits anywhere.
#include "lcd/lcdpage.h"
#include "lcd/lcdpicture.h"
#include "lcd/lcdzoomwindow.h"
#include "support/fakeservices.h"
#include "support/privatexvfb.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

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

// Runs work with the display name of a private Xvfb at the density; its
// screen is 4K, so that at 192 dpi every zoom of the LCD logo still fits.
void onPrivateScreen(int dpi, const std::function<void(const QByteArray &display)> &work)
{
    const PrivateXvfb server({QStringLiteral("-dpi"), QString::number(dpi), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("3840x2160x24"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QByteArray display = server.display();
    EXPECT_FALSE(display.isEmpty()) << "Xvfb did not start: " << server.startError().toStdString();
    if (!display.isEmpty() && setDensity(display, dpi))
        work(display);
}

testprocess::Options optionsFor(const QByteArray &display)
{
    testprocess::Options options;
    options.unset = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("WAYLAND_DISPLAY"),
                     QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("QT_SCALE_FACTOR"),
                     QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY")};
    options.set = {{QStringLiteral("DISPLAY"), QString::fromLatin1(display)}};
    return options;
}

QSize windowSizeAt(int dpi, const QString &program)
{
    QSize size;
    onPrivateScreen(dpi, [&](const QByteArray &display) {
        const testprocess::Running marlune(program, optionsFor(display));
        size = mappedWindowSize(display, 30000);
    });
    return size;
}

TEST(DenseScreen, TheWindowIsTwiceAsLargeAt192Dpi)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        << "Xvfb is missing (package xvfb)";
    // A copy of the program folder's executables, so that its settings go
    // to a folder of the test's own.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("modules")));
    for (const char *name : {"Marlune", "modules/marlune_window.so"}) {
        const QString to = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/") + QLatin1String(name), to)) << name;
    }
    const QString program = dir.filePath(QStringLiteral("Marlune"));
    // A language chosen already: no first-start question before the window.
    ASSERT_TRUE(testfiles::write(dir.filePath(QStringLiteral("marlune.cfg")), "[Marlune]\r\nSprache=1000\r\n"));

    const QSize normal = windowSizeAt(96, program);
    const QSize dense = windowSizeAt(192, program);
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_EQ(dense, normal * 2);
}

// The LCD page on the private screen, in a process of this test's own (run
// by the test below): the picture as the screen shows it, and presses on
// every part of its blocks, at every zoom.
TEST(DenseScreenChild, LcdPixelsAreWholeBlocksThePointerHits)
{
    const int factor = qEnvironmentVariableIntValue("MARLUNE_DENSE_FACTOR");
    if (factor == 0)
        GTEST_SKIP() << "runs only on a private screen, started by DenseScreen.LcdPixelsAreCrispBlocksAt96And192Dpi";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FakeServices services;
    LcdPage page(services.transfers(), services);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.devicePixelRatioF(), factor);

    LcdLogo &logo = page.logo();
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            logo.setPixel(x, y, (x * 5 + y * 3) % 7 < 3);
    page.refresh();
    // 240 x 128 screen pixels at 192 dpi: each logo pixel a block of one colour.
    const auto expectScreenShowsTheLogo = [&] {
        QTest::qWait(200);
        const QImage shot = page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = page.logoPicture()->mapTo(&page, page.logoPicture()->contentsRect().topLeft()) * factor;
        const QRect area(origin, QSize(120, 64) * factor);
        ASSERT_TRUE(shot.rect().contains(area)) << shot.width() << "x" << shot.height();
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const bool black = logo.isBlack(x / factor, y / factor);
                ASSERT_EQ(shot.pixel(area.x() + x, area.y() + y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                    << "screen pixel " << x << "," << y;
            }
    };
    expectScreenShowsTheLogo();

    // A press on any screen pixel of a block sets exactly that logo pixel,
    // at every zoom, the density on top.
    const QPoint blocks[] = {{0, 0}, {119, 0}, {0, 63}, {119, 63}, {57, 31}};
    for (int zoom = 1; zoom <= 8; ++zoom) {
        page.setZoom(zoom);
        LcdPicture *picture = zoom == 1 ? page.logoPicture() : page.zoomWindow()->picture();
        if (zoom == 2) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.zoomWindow()));
        }
        const int screenPixels = zoom * factor;
        for (const QPoint &b : blocks)
            for (int dy = 0; dy < screenPixels; dy += qMax(1, screenPixels - 1))
                for (int dx = 0; dx < screenPixels; dx += qMax(1, screenPixels - 1)) {
                    logo.clear();
                    const QPointF at = QPointF(picture->contentsRect().topLeft())
                        + QPointF(b.x() * screenPixels + dx, b.y() * screenPixels + dy) / factor;
                    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                        QMouseEvent event(type, at, picture->mapToGlobal(at), Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
                        QApplication::sendEvent(picture, &event);
                    }
                    LcdLogo expected;
                    expected.setPixel(b.x(), b.y(), true);
                    ASSERT_TRUE(logo == expected) << "zoom " << zoom << " block " << b.x() << "," << b.y()
                                                  << " screen pixel " << dx << "," << dy;
                }
    }

    // A stroke repaints only the blocks it touches; the screen then shows
    // exactly the logo.
    page.setZoom(1);
    logo.clear();
    page.refresh();
    LcdPicture *picture = page.logoPicture();
    const auto send = [picture](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
        const QPointF at = QPointF(picture->contentsRect().topLeft()) + QPointF(p) + QPointF(0.5, 0.5);
        QMouseEvent event(type, at, picture->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, {});
        QApplication::sendEvent(picture, &event);
    };
    send(QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 50}, Qt::LeftButton);
    send(QEvent::MouseMove, {20, 60}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {20, 60}, Qt::NoButton);
    expectScreenShowsTheLogo();
}

TEST(DenseScreen, LcdPixelsAreCrispBlocksAt96And192Dpi)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        << "Xvfb is missing (package xvfb)";
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        onPrivateScreen(dpi, [&](const QByteArray &display) {
            testprocess::Options options = optionsFor(display);
            options.set.emplace_back(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            // What the window module sets before its application starts.
            options.set.emplace_back(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("Round"));
            options.set.emplace_back(QStringLiteral("MARLUNE_DENSE_FACTOR"), QString::number(dpi / 96));
            options.mergeOutput = true;
            options.arguments = {QStringLiteral("--gtest_filter=DenseScreenChild.*")};
            options.timeoutMs = 120000;
            const testprocess::Run child = testprocess::run(QCoreApplication::applicationFilePath(), options);
            ASSERT_TRUE(child.ending == testprocess::Ending::Exited || child.ending == testprocess::Ending::Crashed)
                << child;
            EXPECT_EQ(child.exitCode, 0) << child;
            EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
        });
    }
}

} // namespace
