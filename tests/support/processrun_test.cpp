#include "support/processrun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Ended: no such process, or one that only waits to be reaped.
bool ended(qint64 pid)
{
    for (int waited = 0; waited < 5000; waited += 50) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().split(' ').value(2) == "Z")
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

using testprocess::Ending;

// How a run ended is what a failing test shows first: each way of ending
// must come back as what it was.
TEST(ProcessRun, TellsHowTheProgramEnded)
{
    struct Case
    {
        const char *script;
        int timeoutMs;
        Ending ending;
        int exitCode;
        int signal;
        const char *cause;
    };
    const Case cases[] = {
        {"echo out; echo err >&2; exit 3", 10000, Ending::Exited, 3, 0, "exited with code 3"},
        {"kill -SEGV $$", 10000, Ending::Crashed, -1, SIGSEGV, "crashed (SIGSEGV)"},
        // The sleep is the shell's child, as a tool is the program's.
        {"sleep 30; exit 0", 500, Ending::TimedOut, -1, 0, "killed after 500 ms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        testprocess::Options options;
        options.arguments = {QStringLiteral("-c"), QString::fromLatin1(c.script)};
        options.timeoutMs = c.timeoutMs;
        QElapsedTimer clock;
        clock.start();
        const testprocess::Run run = testprocess::run(QStringLiteral("/bin/sh"), options);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(run.ending, c.ending) << run;
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.signal, c.signal);
        EXPECT_EQ(run.cause().toStdString(), c.cause);
    }
    // A hung program goes with the tools it started.
    testprocess::Options hung({"-c", "sleep 30 & echo $!; wait"});
    hung.timeoutMs = 500;
    const testprocess::Run killed = testprocess::run(QStringLiteral("/bin/sh"), hung);
    EXPECT_EQ(killed.ending, Ending::TimedOut);
    ASSERT_GT(killed.out.trimmed().toLongLong(), 0) << killed;
    EXPECT_TRUE(ended(killed.out.trimmed().toLongLong()));

    const testprocess::Run shown = testprocess::run(QStringLiteral("/bin/sh"), {{"-c", "echo out; echo err >&2; exit 3"}});
    EXPECT_EQ(shown.out, "out\n");
    EXPECT_EQ(shown.err, "err\n");
    const testprocess::Run missing = testprocess::run(QStringLiteral("/nonexistent/program"));
    EXPECT_EQ(missing.ending, Ending::NotStarted);
    EXPECT_EQ(missing.exitCode, -1);
}
