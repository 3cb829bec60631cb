#include "tessel/tesselcli.h"
#include "tessel/tesselwindow.h"
#include "ui/qtprompter.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTextStream>

int main(int argc, char **argv)
{
    // The same name whatever the command is called (the installed one is "tessel").
    QCoreApplication::setApplicationName(QStringLiteral("Tessel"));
    {
        // Scripts and batch work need no display.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (!arguments.isEmpty()
            && (arguments.constFirst().startsWith(QLatin1String("--")) || arguments.constFirst() == QLatin1String("-h"))) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);   // fonts and painting for the fitting
            QTextStream out(stdout);
            QTextStream err(stderr);
            int exitCode = 0;
            if (tessel::runTesselCommandLine(app.arguments().mid(1), out, err, exitCode))
                return exitCode;
        }
    }

    // Tessel takes no file names; anything else starts the window.
    QApplication app(argc, argv);
    // Tessel speaks German, down to the buttons of its message boxes.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    QtPrompter prompter;
    tessel::MainWindow mainWindow(prompter, QCoreApplication::applicationDirPath(), QStringLiteral(TESSEL_HOME_PAGE));
    mainWindow.show();
    return app.exec();
}
