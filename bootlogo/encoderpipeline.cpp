#include "bootlogo/encoderpipeline.h"

#include "dialogs/fileaccess.h"
#include "dialogs/shell.h"
#include "bootlogo/parfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kScript = QStringLiteral("encode.sh");

bool blanksConsole(bool debugMode, const QString &osName)
{
    return !debugMode
        && (osName == QLatin1String("Windows 98") || osName == QLatin1String("Windows 98 SE")
            || osName == QLatin1String("Windows 95"));
}

// The opening lines of both scripts. "@ctty nul" becomes sending all
// output to nothing, "@echo off" the shell's own switch for not showing
// commands; the cd stops the script when it fails, so that the deletions
// never run in another folder.
QStringList scriptStart(const QString &programDir, bool debugMode, const QString &osName)
{
    QStringList lines;
    if (blanksConsole(debugMode, osName))
        lines << QStringLiteral("exec </dev/null >/dev/null 2>&1");
    if (!debugMode)
        lines << QStringLiteral("set +x");
    lines << QStringLiteral("cd ") + EncoderPipeline::shellQuote(programDir) + QStringLiteral(" || exit 1");
    return lines;
}

// In place of "pause": Marlune shows the collected output once the script
// has ended.
const QString kPauseLine = QStringLiteral("# pause: Marlune shows this script's output when it has ended");

} // namespace

EncoderPipeline::EncoderPipeline(Shell &shell)
    : m_shell(shell)
{
}

QString EncoderPipeline::shellQuote(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList EncoderPipeline::BMP_convert_script(const QString &programDir, const QString &name, bool debugMode,
                                                const QString &osName)
{
    // Plain file names stay as they are; anything else is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._/-]*$"));
    const QString nameWord = plain.match(name).hasMatch() ? name : shellQuote(name);
    QStringList lines = scriptStart(programDir, debugMode, osName);
    lines << QStringLiteral("./bmp2jpg -Q100 ") + nameWord + QStringLiteral(" tempjpeg.tmp");
    if (debugMode)
        lines << kPauseLine;
    return lines;
}

QStringList EncoderPipeline::JPEG_encode_script(const QString &programDir, bool debugMode, const QString &osName)
{
    QStringList lines = scriptStart(programDir, debugMode, osName);
    lines << QStringLiteral("./djpeg -pnm -outfile logo0.ppm tempjpeg.tmp")
          << QStringLiteral("./mpeg2enc mpeg-1.par fbtemp.tmp")
          << QStringLiteral("rm -f stat.out")
          << QStringLiteral("rm -f ./*.y")
          << QStringLiteral("rm -f ./*.u")
          << QStringLiteral("rm -f ./*.v")
          << QStringLiteral("rm -f logo0.ppm")
          << QStringLiteral("rm -f tempjpeg.tmp")
          << QStringLiteral("rm -f mpeg-1.par");
    if (debugMode)
        lines << kPauseLine;
    return lines;
}

QString EncoderPipeline::OS_name(int platformId, int major, int minor, int build)
{
    if (platformId == 2) {
        if (major == 4)
            return QStringLiteral("Windows NT");
        if (major == 5 && minor == 0)
            return QStringLiteral("Windows 2000");
        if (major == 5 && minor == 1)
            return QStringLiteral("Windows XP");
    } else if (platformId == 1) {
        if (major > 4 || (major == 4 && minor == 10))
            return (build & 0xFFFF) == 1998 ? QStringLiteral("Windows 98") : QStringLiteral("Windows 98 SE");
        if (major == 4 && minor == 0)
            return QStringLiteral("Windows 95");
        if (major == 4 && minor == 90)
            return QStringLiteral("Windows ME");
    } else if (platformId == 0) {
        return QStringLiteral("Windows 32s");
    }
    return QStringLiteral("Unbekanntes Betriebssystem");
}

QString EncoderPipeline::OS_name()
{
    // No Windows version to query on this system.
    return OS_name(-1, 0, 0, 0);
}

bool EncoderPipeline::toolPresent(const QString &name) const
{
    // QFileInfo follows a symbolic link to its target for both answers.
    const QFileInfo tool(m_shell.programFile(name));
    return tool.exists() && tool.size() > 0;
}

void EncoderPipeline::BMP_convert(const QString &name)
{
    QFile::remove(m_shell.programFile(QStringLiteral("jpgtemp.tmp")));
    m_shell.processEvents();
    if (!toolPresent(QStringLiteral("bmp2jpg"))) {
        m_shell.showText(10122, PromptIcon::Error);
        return;
    }
    const bool debug = m_shell.debugMode();
    Script_run(BMP_convert_script(m_shell.programDir(), name, debug, debug ? QString() : OS_name()), 10123);
}

void EncoderPipeline::JPEG_encode(const QString &source, QString &text1)
{
    QFile::remove(m_shell.programFile(QStringLiteral("logo0.ppm")));
    QFile::remove(m_shell.programFile(QStringLiteral("fbtemp.tmp")));
    m_shell.processEvents();
    if (!toolPresent(QStringLiteral("djpeg"))) {
        m_shell.showText(10119, PromptIcon::Error);
        return;
    }
    if (!toolPresent(QStringLiteral("mpeg2enc"))) {
        m_shell.showText(10120, PromptIcon::Error);
        return;
    }
    const QFileInfo parfile(m_shell.programFile(QStringLiteral("mpeg-1.par")));
    if (!parfile.exists() || parfile.size() == 0)
        Parfile_write(m_shell, text1);

    const QFileInfo from(QDir(m_shell.programDir()).absoluteFilePath(source));
    const QString to = m_shell.programFile(QStringLiteral("tempjpeg.tmp"));
    if (from.isFile() && from.canonicalFilePath() != QFileInfo(to).canonicalFilePath()) {
        QFile::remove(to);
        QFile::copy(from.filePath(), to);
    }

    const bool debug = m_shell.debugMode();
    Script_run(JPEG_encode_script(m_shell.programDir(), debug, debug ? QString() : OS_name()), 10121);
}

void EncoderPipeline::Script_run(const QStringList &lines, int statusTextId)
{
    const QString path = m_shell.programFile(kScript);
    QByteArray text;
    for (const QString &line : lines)
        text += QFile::encodeName(line) + '\n';
    File_write_atomic(path, text);

    // There is no console window: the status line tells what runs.
    m_shell.setStatusText(m_shell.Text_load(statusTextId));
    m_shell.processEvents();

    const bool debug = m_shell.debugMode();
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({path});
    if (debug)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    const bool started = process.waitForStarted(-1);
    if (started)
        process.waitForFinished(-1);

    QString outcome;
    if (!started)
        outcome = kScript + QStringLiteral(": ") + process.errorString();
    else if (process.exitStatus() != QProcess::NormalExit)
        outcome = kScript + QStringLiteral(": ") + process.errorString();
    else
        outcome = kScript + QStringLiteral(": exit status %1").arg(process.exitCode());

    if (debug) {
        // What the console window would have held until a key was pressed.
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        m_shell.showMessage(output + outcome, PromptIcon::Information);
    } else {
        const QByteArray errors = process.readAllStandardError().trimmed();
        const bool failed = !started || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
        if (failed || !errors.isEmpty())
            qWarning("%s%s%s", qPrintable(outcome), errors.isEmpty() ? "" : "\n", errors.constData());
    }

    m_shell.setStatusText(QString());
    m_shell.processEvents();
    QFile::remove(path);
}
