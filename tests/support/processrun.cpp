/*
 * Starts programs under QProcess with an environment built from Options and reports how each ended
 * as a Run. Running starts the program in its constructor, in a process group of its own.
 * finish(), stop() and kill() each wait or signal and then hand an Ending to collect(), which
 * turns a crash exit into Crashed and gathers the output. Output read early by firstLine() is held
 * in m_firstOut and put in front of the rest, so none is lost. The destructor kills the group of a
 * program that is still running.
 */
#include "processrun.h"

#include <QProcessEnvironment>

#include <csignal>
#include <cstring>
#include <ostream>

#include <sys/prctl.h>
#include <unistd.h>

namespace testprocess {

namespace {

QString signalName(int signal)
{
    // The abbreviation comes without its SIG prefix, or null for an unknown number, which is then
    // shown as a number.
    const char *abbreviation = sigabbrev_np(signal);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QStringLiteral("signal %1").arg(signal);
}

QString seconds(int msecs)
{
    // Whole seconds read as seconds and anything else as milliseconds: 60000 gives "60 s", 1500
    // gives "1500 ms".
    return msecs % 1000 ? QStringLiteral("%1 ms").arg(msecs) : QStringLiteral("%1 s").arg(msecs / 1000);
}

} // namespace

Options headless(const QStringList &arguments)
{
    Options options;
    options.arguments = arguments;
    options.headless = true;
    return options;
}

QString Run::cause() const
{
    switch (ending) {
    case Ending::Exited:
        return QStringLiteral("exited with code %1").arg(exitCode);
    case Ending::Crashed:
        return QStringLiteral("crashed (%1)").arg(signalName(signal));
    case Ending::TimedOut:
        return QStringLiteral("killed after %1").arg(seconds(timeoutMs));
    case Ending::Stopped:
        return QStringLiteral("stopped");
    case Ending::NotStarted:
        break;
    }
    return QStringLiteral("did not start: %1").arg(startError);
}

std::ostream &operator<<(std::ostream &stream, const Run &run)
{
    stream << run.cause().toStdString();
    if (!run.out.isEmpty())
        stream << "\n--- out:\n" << run.out.toStdString();
    if (!run.err.isEmpty())
        stream << "\n--- err:\n" << run.err.toStdString();
    return stream;
}

void PrintTo(const Run &run, std::ostream *stream)
{
    *stream << run;
}

void PrintTo(Ending ending, std::ostream *stream)
{
    // Indexed by the enumerator's value, so this must follow the order of Ending.
    static const char *const names[] = {"Exited", "Crashed", "TimedOut", "Stopped", "NotStarted"};
    *stream << names[int(ending)];
}

Running::Running(const QString &program, const Options &options)
    : m_options(options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Headless removal comes first, then unset, then set, so an entry in set can put a display
    // variable back.
    if (options.headless)
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
    for (const QString &name : options.unset)
        env.remove(name);
    for (const auto &[name, value] : options.set)
        env.insert(name, value);
    m_process.setProcessEnvironment(env);
    if (!options.workingFolder.isEmpty())
        m_process.setWorkingDirectory(options.workingFolder);
    if (options.mergeOutput)
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: a hung program is killed with the tools it started.
    // A test that crashes or is killed leaves nothing running.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process.start(program, options.arguments);
    // If the start fails, m_started stays false, and finish, stop and kill all report NotStarted.
    m_started = m_process.waitForStarted(m_options.timeoutMs);
}

Running::~Running()
{
    if (isRunning()) {
        killGroup();
        m_process.waitForFinished(5000);
    }
}

void Running::killGroup()
{
    const pid_t pid = pid_t(m_process.processId());
    // A negative pid sends SIGKILL to the whole group made at start. Without a pid, or if that
    // fails, only the process itself is killed.
    if (pid <= 0 || ::kill(-pid, SIGKILL) != 0)
        m_process.kill();
}

QByteArray Running::firstLine(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls in 200 ms steps until a newline arrives, the time is up or the program ends. The read
    // after the loop catches output written just before it ended. The whole buffer is kept for
    // collect().
    while (!m_firstOut.contains('\n') && clock.elapsed() < msecs && isRunning()) {
        m_process.waitForReadyRead(200);
        m_firstOut += m_process.readAllStandardOutput();
    }
    m_firstOut += m_process.readAllStandardOutput();
    const qsizetype end = m_firstOut.indexOf('\n');
    return end < 0 ? QByteArray() : m_firstOut.left(end);
}

Run Running::collect(Ending ending)
{
    Run run;
    run.timeoutMs = m_options.timeoutMs;
    if (ending == Ending::NotStarted) {
        run.startError = m_process.errorString();
    } else if (ending == Ending::Exited && m_process.exitStatus() == QProcess::CrashExit) {
        run.ending = Ending::Crashed;
        run.signal = m_process.exitCode();   // QProcess keeps the signal there
    } else {
        run.ending = ending;
        if (ending == Ending::Exited)
            run.exitCode = m_process.exitCode();
    }
    run.out = QString::fromUtf8(m_firstOut + m_process.readAllStandardOutput());
    run.err = QString::fromUtf8(m_process.readAllStandardError());
    // Clearing the saved output keeps a later collect from reporting it twice.
    m_firstOut.clear();
    return run;
}

bool Running::hasEnded(int msecs)
{
    return !isRunning() || m_process.waitForFinished(msecs);
}

Run Running::finish()
{
    if (!m_started)
        return collect(Ending::NotStarted);
    if (m_process.waitForFinished(m_options.timeoutMs))
        return collect(Ending::Exited);
    // At the time limit the whole group is killed and given 5 s to go before the run is collected
    // as TimedOut.
    killGroup();
    m_process.waitForFinished(5000);
    return collect(Ending::TimedOut);
}

Run Running::stop()
{
    if (!m_started)
        return collect(Ending::NotStarted);
    if (!isRunning())
        return collect(Ending::Exited);
    // SIGTERM first, with 5 s to end, and then SIGKILL to the whole group.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        killGroup();
        m_process.waitForFinished(5000);
    }
    return collect(Ending::Stopped);
}

Run Running::kill()
{
    if (!m_started)
        return collect(Ending::NotStarted);
    // A program that has already ended is collected as Exited or Crashed, not Stopped.
    if (!isRunning())
        return collect(Ending::Exited);
    killGroup();
    m_process.waitForFinished(5000);
    return collect(Ending::Stopped);
}

Run run(const QString &program, const Options &options)
{
    return Running(program, options).finish();
}

qint64 endedProcessId()
{
    // /bin/true ends at once, and its id is read before finish(), so the id returned belongs to a
    // process that has ended.
    Running ended(QStringLiteral("/bin/true"));
    const qint64 pid = ended.processId();
    ended.finish();
    return pid;
}

} // namespace testprocess
