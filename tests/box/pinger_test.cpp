/*
 * Tests the pinger's address check, its call of the ping program and its socket path. A shell
 * script written into a temporary folder stands in for the program and records its arguments in a
 * file beside itself, so a test can tell whether it ran and with what. The socket path is checked
 * by running the probe program under unshare in a network namespace of its own, where the loopback
 * device can be taken down and brought up.
 */
#include "box/icmppinger.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for /bin/ping: notes its arguments beside itself and ends
// with exitCode.
QString writeRecorder(const QTemporaryDir &dir, int exitCode)
{
    const QString path = dir.filePath(QStringLiteral("ping"));
    // $0 is the script's own path, so the arguments land in "<path>.args", one per line. The
    // stderr line and the chosen exit code, e.g. "exit 2", let cases reach each outcome.
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho 'ping: trouble' >&2\nexit "
        + QByteArray::number(exitCode) + "\n";
    if (!testfiles::write(path, script))
        return QString();
    // Without the owner execute bit the pinger could not start the script at all.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList recordedArguments(const QString &recorder)
{
    const QByteArray args = testfiles::read(recorder + QStringLiteral(".args"));
    // A missing or empty file gives an empty list, and SkipEmptyParts drops the empty piece after
    // the last newline.
    return args.isEmpty() ? QStringList() : QString::fromUtf8(args).split(u'\n', Qt::SkipEmptyParts);
}

TEST(IcmpPingerTest, LoopbackAnswers)
{
    // This relies on the host's own loopback answering a ping.
    EXPECT_TRUE(IcmpPinger().ping(QStringLiteral("127.0.0.1")));
}

TEST(IcmpPingerTest, TextThatIsNotFourDecimalOctetsIsNeverPinged)
{
    QTemporaryDir dir;
    const QString recorder = writeRecorder(dir, 0);
    ASSERT_FALSE(recorder.isEmpty());
    IcmpPinger pinger(recorder);

    // Each text fails for its own reason: octet count, range, sign, hex prefix, spaces or newline,
    // shell text after the address, options before it, or a name.
    const char *texts[] = {
        "", "127.0.0", "127.0.0.1.5", "127..0.1", "256.0.0.1", "1270.0.0.1", "127.0.0.-1", "127.0.0.+1",
        "0x7f.0.0.1", " 127.0.0.1", "127.0.0.1 ", "127.0.0.1\n", "127.0.0.1;reboot", "-c 9 127.0.0.1", "localhost",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(pinger.ping(QString::fromUtf8(text)));
        EXPECT_FALSE(IcmpPinger::parseAddress(QString::fromUtf8(text)).has_value());
    }
    // No ".args" file proves the recorder never ran for any of the texts.
    EXPECT_FALSE(QFile::exists(recorder + QStringLiteral(".args")));
}

TEST(IcmpPingerTest, PingProgram)
{
    // Leading zeros are decimal: the program gets 127.0.0.10, not the
    // octal reading 127.0.0.8 it would make of "010" itself.
    const std::optional<quint32> address = IcmpPinger::parseAddress(QStringLiteral("127.0.0.010"));
    ASSERT_TRUE(address.has_value());
    // One echo request, waiting at most one second.
    const QStringList expectedArguments = {"-c", "1", "-W", "1", "127.0.0.10"};

    const struct
    {
        const char *name;
        int exitCode;   // -1: no such program
        bool answered;
    } cases[] = {
        {"reply", 0, true},
        {"no reply", 1, false},
        {"ping's own error", 2, false},
        {"program missing", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The "missing" path sits in a fresh temporary folder where nothing creates it.
        const QString program = c.exitCode < 0 ? dir.filePath(QStringLiteral("missing")) : writeRecorder(dir, c.exitCode);
        EXPECT_EQ(IcmpPinger(program).pingByProgram(*address), c.answered);
        if (c.exitCode >= 0) {
            EXPECT_EQ(recordedArguments(program), expectedArguments);
        }
    }
}

TEST(IcmpPingerTest, SocketInOwnNetworkNamespace)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare (util-linux) is not installed";

    testprocess::Options options;
    // --user with --map-root-user makes the probe root in a user namespace of its own, which lets
    // it make the network namespace and write ping_group_range without root on the host.
    options.arguments = {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                         QStringLiteral(PING_PROBE)};
    options.timeoutMs = 30000;
    const testprocess::Run probe = testprocess::run(unshare, options);
    // A timeout or a failed start is a real failure. "probe ran" then tells a namespace that could
    // not be made, where the probe never printed, from a probe that ran and failed.
    ASSERT_TRUE(probe.ending == testprocess::Ending::Exited || probe.ending == testprocess::Ending::Crashed) << probe;
    const QString &out = probe.out;
    if (!out.contains(QLatin1String("probe ran")))
        GTEST_SKIP() << "no network namespace can be made here: " << probe.err.toStdString();
    ASSERT_EQ(probe.ending, testprocess::Ending::Exited) << probe;
    EXPECT_EQ(probe.exitCode, 0) << probe;
    // Down: no route, no reply. Up: the echo comes back.
    EXPECT_TRUE(out.contains(QLatin1String("down=0 up=1 ping=1"))) << out.toStdString();
}

} // namespace
