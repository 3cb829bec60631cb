#include "app/cli.h"

#include "dialogs/shell.h"
#include "config/catalogue.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"

#include <QCoreApplication>
#include <QTextStream>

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

void usage(QTextStream &out)
{
    out << "Usage: Marlune [FILE]\n"
           "       Marlune --lcd INPUT OUTPUT\n"
           "\n"
           "Without options Marlune opens its window; a FILE is opened by its content\n"
           "(boot logos and pictures on the logo-fb page, everything else on the LCD page).\n"
           "\n"
           "  --lcd INPUT OUTPUT  load INPUT as the 120x64 LCD logo (a RAW file, or a JPEG,\n"
           "                      GIF or bitmap picture turned black and white) and write\n"
           "                      OUTPUT as a 7680-byte RAW file, or as a Windows bitmap\n"
           "                      when OUTPUT ends in .bmp\n"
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
    const bool written = bitmap ? LCD_saveBitmap(logo, output) : LCD_save(logo, output);
    if (!written) {
        err << "Marlune: cannot write " << output << Qt::endl;
        return 1;
    }
    return 0;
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
    return false;
}
