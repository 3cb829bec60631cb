#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <utility>
#include <vector>

// Runs programs for the tests. A run that hangs is killed at its time limit
// and a crash names its signal, so a failing check says "killed after 60 s"
// or "crashed (SIGSEGV)" rather than a bare exit code.
namespace testprocess {

struct Options
{
    Options() = default;
    // Arguments only, the rest at its defaults: run(program, {{"-c", script}}).
    Options(const QStringList &arguments) : arguments(arguments) {}

    QStringList arguments;
    // Without any display, as from a terminal without X: DISPLAY,
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed first.
    bool headless = false;
    // Then these are removed from the test's own environment, and these set.
    QStringList unset;
    std::vector<std::pair<QString, QString>> set;
    QString workingFolder;
    // Standard error goes into out, in the order written.
    bool mergeOutput = false;
    int timeoutMs = 60000;
};

// The options of a run without any display, with these arguments.
Options headless(const QStringList &arguments);

enum class Ending
{
    Exited,
    Crashed,
    TimedOut,   // killed at the time limit
    Stopped,    // ended by Running::stop()
    NotStarted,
};

struct Run
{
    Ending ending = Ending::NotStarted;
    int exitCode = -1;   // only when it exited
    int signal = 0;      // the signal that ended it when it crashed
    QString out;
    QString err;
    int timeoutMs = 0;
    QString startError;

    // "exited with code 3", "crashed (SIGSEGV)", "killed after 60 s", ...
    QString cause() const;
};

// For test messages: EXPECT_EQ(run.exitCode, 0) << run;
std::ostream &operator<<(std::ostream &stream, const Run &run);
void PrintTo(const Run &run, std::ostream *stream);
void PrintTo(Ending ending, std::ostream *stream);

// A program that runs while the test goes on; killed with its process
// group when the object goes before it has ended, and sent SIGTERM when
// the test itself dies.
class Running
{
public:
    explicit Running(const QString &program, const Options &options = {});
    ~Running();
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

    bool started() const { return m_started; }
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // The first line the program writes to its standard output, without its
    // end; empty when none comes within msecs or it ends first.
    QByteArray firstLine(int msecs);

    // Waits at most msecs for the program to end; true when it has.
    bool hasEnded(int msecs);

    // Waits at most the time limit of the options, counted from now.
    Run finish();
    // Asks it to end (SIGTERM), kills it after a few seconds.
    Run stop();
    // Ends it at once with all it started, as a power cut would.
    Run kill();

private:
    Run collect(Ending ending);
    void killGroup();

    QProcess m_process;
    Options m_options;
    bool m_started = false;
    QByteArray m_firstOut;
};

Run run(const QString &program, const Options &options = {});

// The id of a process that has ended already (/bin/true): what a folder
// left by a killed program names.
qint64 endedProcessId();

} // namespace testprocess
