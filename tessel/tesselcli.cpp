/*
 * Runs Tessel's export and render commands without a window. runTesselCommandLine looks only at
 * the first argument and hands the rest to runExport or runRender. Each of these parses its own
 * options and positional files, then calls the same importBitmap, exportPair, drawPair and
 * saveSurface that the window uses. A ConsolePrompter stands in for the dialogs, so every message
 * goes to the error stream and nothing waits for an answer. Wrong usage prints the problem and the
 * usage text and gives exit status 2; a failed command gives 1.
 */
#include "tessel/tesselcli.h"

#include "tessel/bitmapimport.h"
#include "tessel/tesselcommands.h"
#include "base/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace tessel {

namespace {

// Nobody to ask: messages go to standard error, questions get No and
// dialogs are cancelled.
class ConsolePrompter : public Prompter
{
public:
    explicit ConsolePrompter(QTextStream &err) : m_err(err) {}

    void message(const QString &, const QString &text, PromptIcon) override
    {
        // Message texts carry \r\n breaks; each one becomes \n, so the console shows no stray
        // carriage returns.
        m_err << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << '\n';
        m_err.flush();
    }
    // Every question gets No, and every input or file dialog returns an empty string, so no call
    // ever blocks on the console.
    bool question(const QString &, const QString &, PromptIcon) override { return false; }
    QString input(const QString &, const QString &, const QString &) override { return QString(); }
    QString openFile(const FileDialogRequest &) override { return QString(); }
    QString saveFile(const FileDialogRequest &) override { return QString(); }

private:
    QTextStream &m_err;
};

int usageError(QTextStream &err, const QString &problem)
{
    // Prints the problem, a blank line, then the whole usage text; 2 is the wrong-usage exit
    // status.
    err << "Tessel: " << problem << "\n\n" << tesselUsage();
    return 2;
}

int runExport(const QStringList &args, QTextStream &err)
{
    QStringList positional;
    std::optional<QString> frame;
    bool bars = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Options may come before, between or after the files; any other word starting with "--"
        // is refused below.
        if (a == QLatin1String("--frame")) {
            if (i + 1 >= args.size())
                return usageError(err, QStringLiteral("--frame needs a width"));
            // The width is kept as typed for LogoAnswers and only tested here through
            // parseBorderWidth; a missing or rejected value counts as wrong usage.
            frame = args.at(++i);
            if (!parseBorderWidth(*frame))
                return usageError(err, QStringLiteral("--frame needs a number, not \"%1\"").arg(*frame));
        } else if (a == QLatin1String("--bars")) {
            bars = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(err, QStringLiteral("unknown option %1").arg(a));
        } else {
            positional << a;
        }
    }
    // The files are taken in order, with options skipped: "--export a.bmp --bars o.pal o.raw"
    // gives a.bmp, o.pal, o.raw.
    if (positional.size() != 3)
        return usageError(err, QStringLiteral("--export needs BITMAP OUT.pal OUT.raw"));

    ConsolePrompter console(err);
    // LogoAnswers gets the console prompter together with the fit texts and the --frame and --bars
    // values, and importBitmap and exportPair are given it instead of the console.
    LogoAnswers prompter(console, tesselLogoFitTexts(), frame, bars);
    const std::optional<QImage> surface = importBitmap(prompter, positional.at(0), false);
    if (!surface)
        return 1;
    // Status 1 when the import yields no picture or the export fails; exportPair reports its own
    // failure through the prompter.
    return exportPair(prompter, *surface, positional.at(1), positional.at(2)) ? 0 : 1;
}

int runRender(const QStringList &args, QTextStream &err)
{
    QStringList positional;
    DrawRequest request;
    bool reversed = false;
    bool inverted = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Both reading modes may be given while parsing; the clash is refused only after all
        // arguments are read.
        if (a == QLatin1String("--revrgb")) {
            reversed = true;
        } else if (a == QLatin1String("--invrgb")) {
            inverted = true;
        } else if (a == QLatin1String("--log")) {
            if (i + 1 >= args.size())
                return usageError(err, QStringLiteral("--log needs a file"));
            request.logPath = args.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(err, QStringLiteral("unknown option %1").arg(a));
        } else {
            positional << a;
        }
    }
    // Order: RAW, then PAL, then the bitmap to write.
    if (positional.size() != 3)
        return usageError(err, QStringLiteral("--render needs IN.raw IN.pal OUT.bmp"));
    if (reversed && inverted)
        return usageError(err, QStringLiteral("--revrgb and --invrgb exclude each other"));
    request.rawPath = positional.at(0);
    request.palPath = positional.at(1);
    request.mode = reversed ? ReadingMode::Reversed : inverted ? ReadingMode::Inverted : ReadingMode::Normal;

    ConsolePrompter prompter(err);
    QImage surface;
    // drawPair draws into this local image, which is saved only when reading, drawing and any log
    // succeeded.
    if (!drawPair(prompter, request, surface))
        return 1;
    return saveSurface(prompter, surface, positional.at(2)) ? 0 : 1;
}

} // namespace

QString tesselUsage()
{
    // The name the user typed: "tessel" for the installed command.
    QString name = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    // An empty program name, or no arguments at all, falls back to "Tessel".
    if (name.isEmpty())
        name = QStringLiteral("Tessel");
    // %1 is replaced by the program name on every line that uses it.
    return QStringLiteral(
        "Usage: %1\n"
        "  or:  %1 --export BITMAP OUT.pal OUT.raw [--frame N] [--bars]\n"
        "  or:  %1 --render IN.raw IN.pal OUT.bmp [--revrgb | --invrgb] [--log LOG.txt]\n"
        "  or:  %1 --help | --version\n"
        "\n"
        "Without options Tessel opens its viewer window.\n"
        "\n"
        "  --export BITMAP OUT.pal OUT.raw\n"
        "                      import BITMAP as \"Bitmap laden\" does (more than 8 bits\n"
        "                      per pixel are accepted without asking), fit it into\n"
        "                      720 x 576 and write the Neutrino palette pair; more\n"
        "                      than 256 colours write nothing\n"
        "    --frame N         draw a black frame N pixels wide (at most 100)\n"
        "    --bars            keep the 4:3 proportion with black bars where the\n"
        "                      picture's shape would ask\n"
        "  --render IN.raw IN.pal OUT.bmp\n"
        "                      draw the pair as \"PAL und RAW laden\" does and write\n"
        "                      the picture as a 24-bit bitmap\n"
        "    --revrgb          read each palette colour in reversed byte order (BGR)\n"
        "    --invrgb          read the palette's colours inverted\n"
        "    --log LOG.txt     also write the colour and pixel log\n"
        "  --help              show this help\n"
        "  --version           show the version\n"
        "\n"
        "Messages go to standard error. Exit status: 0 done, 1 failed (a file that\n"
        "could not be written is neither created nor changed), 2 wrong usage.\n").arg(name);
}

bool runTesselCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode)
{
    // No arguments: the caller starts the window.
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.constFirst();
    // "-h" is accepted as well, though the usage text lists only --help.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << tesselUsage();
        exitCode = 0;
    } else if (first == QLatin1String("--version")) {
        // The version comes from the MARLUNE_VERSION macros, not from the window's own version
        // constants.
        out << "Tessel " << MARLUNE_VERSION_MAJOR << '.' << MARLUNE_VERSION_MINOR << '.' << MARLUNE_VERSION_PATCH << '\n';
        exitCode = 0;
    } else if (first == QLatin1String("--export")) {
        exitCode = runExport(arguments.mid(1), err);
    } else if (first == QLatin1String("--render")) {
        exitCode = runRender(arguments.mid(1), err);
    } else if (first.startsWith(QLatin1String("--"))) {
        exitCode = usageError(err, QStringLiteral("unknown option %1").arg(first));
    } else {
        return false;
    }
    // Both streams are flushed before returning, so the text is out even if the caller exits at
    // once.
    out.flush();
    err.flush();
    return true;
}

} // namespace tessel
