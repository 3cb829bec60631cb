#include "bootlogo/encoderpipeline.h"

#include "base/busywait.h"
#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/debugswitch.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "bootlogo/parfile.h"
#include "tools/mpeg2enc/lambdacoder.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/yuvpicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kScript = QStringLiteral("encode.sh");

// The opening lines of both scripts. "@echo off" becomes the shell's own
// switch for not showing commands; the cd stops the script when it fails,
// so that the deletions never run in another folder. The script runs
// without a console, so there is none to blank as on the oldest Windows.
QStringList scriptStart(const QString &workDir, bool debugMode)
{
    QStringList lines;
    if (!debugMode)
        lines << QStringLiteral("set +x");
    lines << QStringLiteral("cd ") + EncoderPipeline::shellQuote(workDir) + QStringLiteral(" || exit 1");
    return lines;
}

// A tool as the script names it: beside the working files it is "./tool";
// from a working folder elsewhere, its full path in ProgramDir.
QString toolWord(const QString &programDir, const QString &workDir, const QString &tool)
{
    if (programDir == workDir)
        return QStringLiteral("./") + tool;
    return EncoderPipeline::shellQuote(programDir + u'/' + tool);
}

// In place of "pause": Marlune shows the collected output once the script
// has ended.
const QString kPauseLine = QStringLiteral("# pause: Marlune shows this script's output when it has ended");

// What each script may leave behind when it is stopped half-way.
const QStringList kConvertFiles = {QStringLiteral("tempjpeg.tmp")};
const QStringList kEncodeFiles = {QStringLiteral("fbtemp.tmp"), QStringLiteral("logo0.ppm"),
                                  QStringLiteral("tempjpeg.tmp"), QStringLiteral("mpeg-1.par"),
                                  QStringLiteral("stat.out")};

// The tools each allocate a few megabytes for one picture. Fresh memory
// costs a page fault for every 4 KiB touched, on small virtual machines
// more than the encoding itself: glibc's allocator is asked to grow its
// heap in large steps and to advise large pages for it. Advice only; a
// system without large pages ignores it. The user's own settings come
// last and so win.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString ours = QStringLiteral(
        "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432:glibc.malloc.mmap_threshold=33554432");
    const QString theirs = environment.value(QStringLiteral("GLIBC_TUNABLES"));
    environment.insert(QStringLiteral("GLIBC_TUNABLES"), theirs.isEmpty() ? ours : ours + u':' + theirs);
    return environment;
}

} // namespace

EncoderPipeline::EncoderPipeline(const BootLogoContext &context)
    : m_context(context)
{
}

QString EncoderPipeline::shellQuote(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList EncoderPipeline::bitmapToJpegScript(const QString &programDir, const QString &workDir,
                                                const QString &name, bool debugMode)
{
    // Plain file names stay as they are; anything else is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._/-]*$"));
    const QString nameWord = plain.match(name).hasMatch() ? name : shellQuote(name);
    QStringList lines = scriptStart(workDir, debugMode);
    lines << toolWord(programDir, workDir, QStringLiteral("bmp2jpg")) + QStringLiteral(" -Q100 ") + nameWord
            + QStringLiteral(" tempjpeg.tmp");
    if (debugMode)
        lines << kPauseLine;
    return lines;
}

QStringList EncoderPipeline::jpegToMpegScript(const QString &programDir, const QString &workDir, bool debugMode)
{
    // Both tools run whatever the first did; the clean-up runs always, and
    // the script's own status tells whether either tool failed.
    QStringList lines = scriptStart(workDir, debugMode);
    lines << toolWord(programDir, workDir, QStringLiteral("djpeg"))
                + QStringLiteral(" -pnm -outfile logo0.ppm tempjpeg.tmp || failed=djpeg")
          << toolWord(programDir, workDir, QStringLiteral("mpeg2enc"))
                + QStringLiteral(" mpeg-1.par fbtemp.tmp || failed=mpeg2enc")
          // One rm for all: every process start shows in the time a logo takes.
          << QStringLiteral("rm -f stat.out ./*.y ./*.u ./*.v logo0.ppm tempjpeg.tmp mpeg-1.par")
          << QStringLiteral("test -z \"$failed\"");
    if (debugMode)
        lines << kPauseLine;
    return lines;
}

bool EncoderPipeline::toolPresent(const QString &name) const
{
    // QFileInfo follows a symbolic link to its target for both answers.
    const QFileInfo tool(m_context.toolsDir + u'/' + name);
    return tool.exists() && tool.size() > 0;
}

void EncoderPipeline::removeWorkingFiles(const QStringList &names) const
{
    for (const QString &name : names)
        QFile::remove(m_context.places.workFile(name));
}

bool EncoderPipeline::convertBitmapToJpeg(const QString &name)
{
    m_failed = false;
    QFile::remove(m_context.places.workFile(QStringLiteral("jpgtemp.tmp")));
    m_context.busy.processEvents();
    if (!toolPresent(QStringLiteral("bmp2jpg"))) {
        showText(m_context.prompter, m_context.texts, 10122, PromptIcon::Error);
        m_failed = true;
        return false;
    }
    const QStringList script = bitmapToJpegScript(m_context.toolsDir, m_context.places.workDir(), name,
                                                  m_context.debug.debugMode());
    m_failed = !runScript(script, 10123, kConvertFiles);
    return !m_failed;
}

QString EncoderPipeline::encodeJpegToMpeg(const QString &source, const QString &bitRateText)
{
    m_failed = false;
    QFile::remove(m_context.places.workFile(QStringLiteral("logo0.ppm")));
    QFile::remove(m_context.places.workFile(QStringLiteral("fbtemp.tmp")));
    m_context.busy.processEvents();
    if (!toolPresent(QStringLiteral("djpeg"))) {
        showText(m_context.prompter, m_context.texts, 10119, PromptIcon::Error);
        m_failed = true;
        return bitRateText;
    }
    if (!toolPresent(QStringLiteral("mpeg2enc"))) {
        showText(m_context.prompter, m_context.texts, 10120, PromptIcon::Error);
        m_failed = true;
        return bitRateText;
    }
    const QString shown = prepareParfile(bitRateText);

    const QFileInfo from(QDir(m_context.places.workDir()).absoluteFilePath(source));
    const QString to = m_context.places.workFile(QStringLiteral("tempjpeg.tmp"));
    if (from.isFile() && from.canonicalFilePath() != QFileInfo(to).canonicalFilePath()) {
        QFile::remove(to);
        File_copy(from.filePath(), to);
    }

    const QStringList script = jpegToMpegScript(m_context.toolsDir, m_context.places.workDir(),
                                                  m_context.debug.debugMode());
    m_failed = !runScript(script, 10121, kEncodeFiles);
    return shown;
}

QString EncoderPipeline::prepareParfile(const QString &bitRateText)
{
    const QString parfile = m_context.places.workFile(QStringLiteral("mpeg-1.par"));
    const QFileInfo parInfo(parfile);
    if (parInfo.exists() && parInfo.size() > 0)
        return bitRateText;
    return writeParfile(parfile, bitRateText, askParfileDisplay(m_context.prompter, m_context.debug));
}

void EncoderPipeline::fail(const QString &reason)
{
    m_failed = true;
    showMessage(m_context.prompter, m_context.texts.catalogueText(10520).arg(reason), PromptIcon::Error);
}

bool EncoderPipeline::codesInProcess() const
{
    if (m_context.debug.debugMode())
        return false;
    for (const char *tool : {"bmp2jpg", "djpeg", "mpeg2enc"})
        if (!toolPresent(QLatin1String(tool)))
            return false;
    // The mark lies among the program's constants, well inside its first
    // few megabytes; a script or another encoder is small or lacks it.
    QFile encoder(m_context.toolsDir + QStringLiteral("/mpeg2enc"));
    if (!encoder.open(QIODevice::ReadOnly) || encoder.size() > (qint64(64) << 20))
        return false;
    const uchar *bytes = encoder.map(0, encoder.size());
    return bytes && QByteArrayView(bytes, encoder.size()).contains(QByteArrayView(static_cast<const char *>(kLambdaCoderMark)));
}

QString EncoderPipeline::codeFrame(const QImage &frame, const QString &bitRateText)
{
    m_failed = false;
    QFile::remove(m_context.places.workFile(QStringLiteral("logo0.ppm")));
    QFile::remove(m_context.places.workFile(QStringLiteral("fbtemp.tmp")));
    m_context.busy.setStatusText(m_context.texts.catalogueText(10121));
    m_context.busy.processEvents();
    const QString shown = prepareParfile(bitRateText);
    const QString parfile = m_context.places.workFile(QStringLiteral("mpeg-1.par"));

    EncoderParameters parameters;
    std::string error;
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> stream;
    if (!readParameterFile(QFile::encodeName(parfile).toStdString(), parameters, error)) {
        fail(QStringLiteral("mpeg-1.par: ") + QString::fromStdString(error));
    } else if (rgb.width() != parameters.width || rgb.height() != parameters.height) {
        fail(QStringLiteral("the picture is %1 x %2, mpeg-1.par asks for %3 x %4")
                 .arg(rgb.width()).arg(rgb.height()).arg(parameters.width).arg(parameters.height));
    } else {
        // Rows of exactly three bytes a pixel, as a pixmap holds them (a
        // copy only for a width whose lines Qt pads).
        std::vector<uint8_t> pixels;
        const qsizetype line = qsizetype(rgb.width()) * 3;
        const uchar *bits = rgb.constBits();
        if (rgb.bytesPerLine() != line) {
            pixels.resize(size_t(line) * size_t(rgb.height()));
            for (int y = 0; y < rgb.height(); ++y)
                std::memcpy(pixels.data() + size_t(y) * size_t(line), rgb.constScanLine(y), size_t(line));
            bits = pixels.data();
        }
        RgbPicture picture;
        picture.width = rgb.width();
        picture.height = rgb.height();
        picture.pixels = bits;
        // The window paints while the rows are coded.
        runWhileBusy([&] {
            stream = encodeWithinBudget(YuvPicture(picture).view(), parameters, parameters.timeCodeFrames());
        });
        stream.insert(stream.end(), {0x00, 0x00, 0x01, 0xB7});
        QString reason;
        const QByteArray bytes(reinterpret_cast<const char *>(stream.data()), qsizetype(stream.size()));
        if (!writeFileAtomic(m_context.places.workFile(QStringLiteral("fbtemp.tmp")), bytes, &reason))
            fail(QStringLiteral("fbtemp.tmp: ") + reason);
    }
    // What the script removes at its end.
    for (const char *name : {"tempjpeg.tmp", "mpeg-1.par"})
        QFile::remove(m_context.places.workFile(QLatin1String(name)));
    m_context.busy.setStatusText(m_restingStatus);
    m_context.busy.processEvents();
    return shown;
}

bool EncoderPipeline::runScript(const QStringList &lines, int statusTextId, const QStringList &workingFiles)
{
    const QString path = m_context.places.workFile(kScript);
    QByteArray text;
    for (const QString &line : lines)
        text += QFile::encodeName(line) + '\n';
    writeFileAtomic(path, text);

    // There is no console window: the status line tells what runs.
    m_context.busy.setStatusText(m_context.texts.catalogueText(statusTextId));
    m_context.busy.processEvents();

    const bool debug = m_context.debug.debugMode();
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({path});
    if (debug)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessEnvironment(toolEnvironment());
    // A group of its own, so that a tool that hangs can be ended together
    // with the shell that started it. The group ends with this program too:
    // a guard in it waits on a pipe that only this process holds open and
    // ends the group when the pipe closes - after the script, or when this
    // process was killed and could not end the tools itself.
    int guard[2] = {-1, -1};
    const bool guarded = ::pipe2(guard, O_CLOEXEC) == 0;
    process.setChildProcessModifier([guarded, guard] {
        ::setpgid(0, 0);
        if (guarded && ::fork() == 0) {
            // The guard holds nothing but its end of the pipe: the script's
            // output pipes must close when the script ends.
            const int nothing = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(nothing, fd);
            ::dup2(guard[0], 3);
            if (::close_range(4, ~0U, 0) != 0)
                for (int fd = 4; fd < 4096; ++fd)
                    ::close(fd);
            char byte;
            while (::read(3, &byte, 1) < 0 && errno == EINTR) {
            }
            ::kill(0, SIGKILL);
            ::_exit(0);
        }
    });
    process.start();
    if (guarded)
        ::close(guard[0]);
    // The window keeps painting while the tools run.
    const bool inTime = waitForProcessWhileBusy(process, m_timeLimit);
    if (!inTime) {
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.waitForFinished(5000);
    }
    // Whatever the script left running ends with its guard.
    if (guarded)
        ::close(guard[1]);

    const bool started = process.error() != QProcess::FailedToStart;
    QString outcome;
    if (!started || process.exitStatus() != QProcess::NormalExit)
        outcome = kScript + QStringLiteral(": ") + process.errorString();
    else
        outcome = kScript + QStringLiteral(": exit status %1").arg(process.exitCode());
    const bool ok = inTime && started && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;

    QByteArray errors;
    if (debug) {
        // What the console window would have held until a key was pressed.
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        showMessage(m_context.prompter, output + outcome, PromptIcon::Information);
    } else {
        errors = process.readAllStandardError().trimmed();
    }
    if (!ok) {
        QString reason = m_context.texts.catalogueText(10521).arg(m_timeLimit / 1000);
        if (inTime)
            reason = errors.isEmpty() ? outcome : QString::fromLocal8Bit(errors);
        showMessage(m_context.prompter, m_context.texts.catalogueText(10520).arg(reason), PromptIcon::Error);
    } else if (!errors.isEmpty()) {
        // Warnings of a tool that still did its work.
        qWarning("%s\n%s", qPrintable(outcome), errors.constData());
    }

    if (!inTime)
        removeWorkingFiles(workingFiles);
    m_context.busy.setStatusText(m_restingStatus);
    m_context.busy.processEvents();
    QFile::remove(path);
    return ok;
}
