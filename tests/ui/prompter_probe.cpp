// Puts one prompt of the real prompter on the screen and prints the answer
// between brackets: "open FOLDER", "save FOLDER NAME", "question" or "input".
#include "ui/qtprompter.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The QApplication must exist before any dialog is created.
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // value(1) gives an empty string when no argument is passed, which falls through to exit code
    // 2.
    const QString kind = arguments.value(1);
    QtPrompter prompter;
    QString answer;
    if (kind == QLatin1String("open")) {
        FileDialogRequest request;
        request.title = QStringLiteral("Probe open");
        request.filters = {{QStringLiteral("Logo (*.*)"), {QStringLiteral("*.*")}}};
        request.initialDirectory = arguments.value(2);
        answer = prompter.openFile(request);
    } else if (kind == QLatin1String("save")) {
        FileDialogRequest request;
        request.title = QStringLiteral("Probe save");
        request.filters = {{QStringLiteral("logo-fb (M1V)"), {QStringLiteral("*.m1v")}}};
        request.defaultExtension = QStringLiteral("m1v");
        request.initialDirectory = arguments.value(2);
        // An absent third argument leaves the proposed name empty.
        request.proposedName = arguments.value(3);
        answer = prompter.saveFile(request);
    } else if (kind == QLatin1String("question")) {
        // The boolean answer prints as "yes" or "no".
        answer = prompter.question(QStringLiteral("Probe question"), QStringLiteral("Upload anyway?"),
                                   PromptIcon::Question)
            ? QStringLiteral("yes")
            : QStringLiteral("no");
    } else if (kind == QLatin1String("input")) {
        answer = prompter.input(QStringLiteral("Probe input"), QStringLiteral("Bit rate:"), QStringLiteral("5000"));
    } else {
        return 2;
    }
    // The brackets let the caller tell an empty answer, as from a cancelled input box, by "[]".
    std::printf("[%s]\n", answer.toUtf8().constData());
    return 0;
}
