#include "app/cli.h"
#include "app/form1.h"
#include "dialogs/qtprompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

bool isCommandLineOption(int argc, char **argv)
{
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    return first == "--lcd" || first == "--bootlogo" || first == "--help" || first == "-h" || first == "--version";
}

} // namespace

int main(int argc, char **argv)
{
    if (isCommandLineOption(argc, argv)) {
        // No window, no display needed.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        int exitCode = 0;
        runCommandLine(app.arguments().mid(1), out, err, exitCode);
        return exitCode;
    }

    // The window is laid out in screen pixels, and the LCD picture shows one
    // screen pixel for each pixel of the logo, also on dense screens.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QtPrompter prompter;
    Form1Setup setup;
    setup.programDir = QCoreApplication::applicationDirPath();
    setup.executableName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    setup.prompter = &prompter;
    setup.arguments = app.arguments().mid(1);

    Form1 form1(setup);
    form1.startUp();
    return app.exec();
}
