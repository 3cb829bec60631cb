#include "app/mainwindow.h"
#include "ui/qtprompter.h"

#include <QApplication>
#include <QFileInfo>

// The window half of Marlune. It lives in a module of its own that main()
// opens only when a window is wanted, so the command line never loads the
// widget, FTP and preview libraries.
extern "C" Q_DECL_EXPORT int marlune_window_main(int argc, char **argv)
{
    // The whole window grows with the screen's density by a whole factor, so
    // that its texts are as tall as the desktop's and every LCD pixel is a
    // crisp block of screen pixels.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    // Lets the desktop match the window to marlune.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marlune"));
    QtPrompter prompter;
    MainWindowSetup setup;
    setup.programDir = QCoreApplication::applicationDirPath();
    setup.executableName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    setup.prompter = &prompter;
    setup.arguments = app.arguments().mid(1);

    MainWindow mainWindow(setup);
    mainWindow.startUp();
    return app.exec();
}
