#include "app/cli.h"

#include "app/runfolder.h"

#include "bootlogo/bootlogoload.h"
#include "bootlogo/boxready.h"
#include "bootlogo/logoresize.h"
#include "dialogs/fileaccess.h"
#include "dialogs/shell.h"
#include "config/catalogue.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

// Prints every message the window would show; answers every question
// the way a cancelled dialog would.
class StreamPrompter : public Prompter
{
public:
    explicit StreamPrompter(QTextStream &err) : m_err(err) {}
    void message(const QString &, const QString &text, PromptIcon) override { m_err << text << Qt::endl; }
    bool question(const QString &, const QString &text, PromptIcon) override
    {
        m_err << text << Qt::endl;
        return false;
    }
    QString input(const QString &, const QString &, const QString &) override { return QString(); }
    QString openFile(const FileDialogRequest &) override { return QString(); }
    QString saveFile(const FileDialogRequest &) override { return QString(); }

private:
    QTextStream &m_err;
};

class CommandLineShell : public Shell
{
public:
    explicit CommandLineShell(QTextStream &err) : m_prompter(err) {}
    QString Text_load(int id) const override { return ::Text_load(id, 0); }
    Prompter &prompter() override { return m_prompter; }
    QString programDir() const override { return QCoreApplication::applicationDirPath(); }
    void Recent_add(const QString &) override {}
    bool debugMode() const override { return false; }
    void Controls_lock() override {}
    void Controls_unlock() override {}
    void processEvents() override {}
    void setStatusText(const QString &) override {}

private:
    StreamPrompter m_prompter;
};

// The boot-logo page without its window: a preview that only remembers
// its file, and the bit-rate box as a string.
class HeadlessBootLogoView : public BootLogoView
{
public:
    explicit HeadlessBootLogoView(QString bitRate) : m_bitRate(std::move(bitRate)) {}
    void Player_reset() override { m_logo.clear(); }
    void Player_show(const QString &path) override { m_logo = path; }
    QString currentLogo() const override { return m_logo; }
    QString bitRateText() const override { return m_bitRate; }
    void setBitRateText(const QString &text) override { m_bitRate = text; }

private:
    QString m_logo;
    QString m_bitRate;
};

// Works in a private folder of its own: two runs never meet, and the
// window's working files in ProgramDir are never touched. The tools are
// still taken from ProgramDir.
class BootLogoShell : public CommandLineShell
{
public:
    // The fitting's questions are answered from the options: a frame only
    // with --frame N, bars only with --bars.
    BootLogoShell(QTextStream &err, QString workDir, std::optional<QString> frame, bool bars)
        : CommandLineShell(err)
        , m_answers(CommandLineShell::prompter(), Logo_resize_texts(*this), std::move(frame), bars)
        , m_workDir(std::move(workDir))
    {
    }
    Prompter &prompter() override { return m_answers; }
    QString workDir() const override { return m_workDir; }

private:
    LogoAnswers m_answers;
    QString m_workDir;
};

void usage(QTextStream &out)
{
    out << "Usage: Marlune [FILE]\n"
           "       Marlune --lcd INPUT OUTPUT\n"
           "       Marlune --bootlogo INPUT OUTPUT [--bitrate N] [--frame N] [--bars]\n"
           "       Marlune --check-bootlogo FILE\n"
           "\n"
           "Without options Marlune opens its window; a FILE is opened by its content\n"
           "(boot logos and pictures on the logo-fb page, everything else on the LCD page).\n"
           "\n"
           "  --lcd INPUT OUTPUT  load INPUT as the 120x64 LCD logo (a RAW file, or a JPEG,\n"
           "                      GIF, bitmap, PNG or WebP picture turned black and white;\n"
           "                      transparent parts become white) and write\n"
           "                      OUTPUT as a 7680-byte RAW file, or as a Windows bitmap\n"
           "                      when OUTPUT ends in .bmp\n"
           "  --bootlogo INPUT OUTPUT\n"
           "                      make the boot logo (logo-fb, MPEG-1 720x576) from INPUT, as\n"
           "                      the logo-fb page does: an MPEG-1 file is copied unchanged,\n"
           "                      a GIF, bitmap, JPEG, PNG or WebP picture is fitted into\n"
           "                      720x576 (transparent parts become black) and\n"
           "                      encoded with bmp2jpg, djpeg and mpeg2enc from the program\n"
           "                      folder. Messages go to stderr. Exit status 0, or 1 when\n"
           "                      INPUT is no boot logo, cannot be loaded or the encoder\n"
           "                      produced nothing (OUTPUT is then left as it was)\n"
           "    --bitrate N       bit/s of the encoding (default 10000000; below 2500000\n"
           "                      or above 20000000 the limit is used)\n"
           "    --frame N         draw a black frame N pixels wide (at most 100) around\n"
           "                      the picture; no frame without it\n"
           "    --bars            keep a picture that is not 4:3 in proportion with black\n"
           "                      bars where the question would be asked\n"
           "  --check-bootlogo FILE\n"
           "                      read the MPEG headers of FILE and print what they hold;\n"
           "                      exit status 0 when the box can show it (MPEG-1 video,\n"
           "                      720x576, exactly one intra-coded picture), 1 when not\n"
           "  --help              show this help\n"
           "  --version           show the version\n";
}

int convertLcd(const QString &input, const QString &output, QTextStream &err)
{
    CommandLineShell shell(err);
    LcdLogo logo;
    if (!LCD_load(logo, shell, input, true))
        return 1;
    const bool bitmap = output.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    QString reason;
    const bool written = bitmap ? LCD_saveBitmap(logo, output, &reason) : LCD_save(logo, output, &reason);
    if (!written) {
        err << "Marlune: cannot write " << output << ": " << reason << Qt::endl;
        return 1;
    }
    return 0;
}

int convertBootLogo(const QStringList &arguments, QTextStream &err)
{
    QStringList files;
    QString bitRate = QStringLiteral("10000000");
    std::optional<QString> frame;
    bool bars = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if ((a == QLatin1String("--bitrate") || a == QLatin1String("--frame")) && i + 1 < arguments.size()) {
            (a == QLatin1String("--bitrate") ? bitRate : frame.emplace()) = arguments.at(++i);
        } else if (a == QLatin1String("--bars")) {
            bars = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "Marlune: unknown or incomplete option " << a << "\n";
            usage(err);
            return 2;
        } else {
            files << a;
        }
    }
    if (files.size() != 2) {
        err << "Marlune: --bootlogo needs INPUT and OUTPUT\n";
        usage(err);
        return 2;
    }
    // The window asks again after an answer that is no number; here the
    // answer cannot change, so it is refused at once.
    if (frame && !Logo_border_width(*frame)) {
        err << "Marlune: --frame needs a number, not " << *frame << "\n";
        return 2;
    }

    RunFolder work;
    if (!work.isValid()) {
        err << "Marlune: no working folder: " << work.errorString() << Qt::endl;
        return 1;
    }
    BootLogoShell shell(err, work.path(), frame, bars);
    HeadlessBootLogoView view(bitRate);
    BootLogoLoader loader(shell, view);
    if (loader.FB_load(files.at(0)) != BootLogoLoad::Shown)
        return 1;

    // The MPEG-1 input itself, or what the encoder made of the picture.
    const QString logo = view.currentLogo();
    const std::optional<QByteArray> head = File_read_head(logo, 4);
    if (!head || *head != QByteArray("\x00\x00\x01\xB3", 4)) {
        err << "Marlune: the encoder produced no boot logo" << Qt::endl;
        return 1;
    }
    QString error;
    if (!Logo_copy(logo, files.at(1), &error)) {
        err << ::Text_load(10522, 0).arg(files.at(1), error) << Qt::endl;
        return 1;
    }
    return 0;
}

int checkBootLogo(const QString &path, QTextStream &out)
{
    const BoxReadyCheck check = BootLogo_check(path);
    const bool ready = check.boxReady();
    out << path << ": " << BoxReady_describe(check) << ": " << (ready ? "box-ready" : "not box-ready")
        << Qt::endl;
    return ready ? 0 : 1;
}

} // namespace

bool runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode)
{
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        usage(out);
        exitCode = 0;
        return true;
    }
    if (first == QLatin1String("--version")) {
        out << "Marlune " << MARLUNE_VERSION_MAJOR << '.' << MARLUNE_VERSION_MINOR << '.' << MARLUNE_VERSION_PATCH
            << Qt::endl;
        exitCode = 0;
        return true;
    }
    if (first == QLatin1String("--lcd")) {
        if (arguments.size() != 3) {
            err << "Marlune: --lcd needs INPUT and OUTPUT\n";
            usage(err);
            exitCode = 2;
            return true;
        }
        exitCode = convertLcd(arguments.at(1), arguments.at(2), err);
        return true;
    }
    if (first == QLatin1String("--check-bootlogo")) {
        if (arguments.size() != 2) {
            err << "Marlune: --check-bootlogo needs FILE\n";
            usage(err);
            exitCode = 2;
            return true;
        }
        exitCode = checkBootLogo(arguments.at(1), out);
        return true;
    }
    if (first == QLatin1String("--bootlogo")) {
        exitCode = convertBootLogo(arguments.mid(1), err);
        return true;
    }
    return false;
}
