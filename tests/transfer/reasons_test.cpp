/*
 * Drives the cFTP client into failures against a live FtpServer or a bare loopback port. The tests
 * check that Transfer_cause gives each failure its own FailureCause, and that Transfer_fail and
 * Transfer_reason put a reason in the window's language under the catalogue message. They also
 * check that passive mode gets through where active data connections are refused. Every client
 * uses one-second timeouts, so cases that fail by waiting end quickly.
 */
#include "box/cftp.h"
#include "box/transferframe.h"

#include "ftpserver.h"
#include "support/fakeshell.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A free loopback port; listening, the kernel accepts connections that
// nobody ever answers.
class Port
{
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    // Without listen, connections to that port are refused. With listen, the kernel completes
    // handshakes that nobody accepts, so the client waits for a greeting that never comes. If any
    // of these calls fails, number() stays 0.
    explicit Port(bool listening)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && (!listening || listen(m_fd, 4) == 0)
            && getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Port() { close(m_fd); }
    quint16 number() const { return m_port; }

private:
    // The socket is created by this initializer, before the constructor body binds it.
    int m_fd = socket(AF_INET, SOCK_STREAM, 0);
    quint16 m_port = 0;
};

// These are one second each, so the timeout-driven cases fail quickly.
cFTP::Timeouts shortTimeouts()
{
    cFTP::Timeouts timeouts;
    timeouts.connectSeconds = 1;
    timeouts.responseSeconds = 1;
    timeouts.acceptSeconds = 1;
    timeouts.lowSpeedSeconds = 1;
    return timeouts;
}

struct Case
{
    const char *what;
    FtpServer::Options options;
    bool passive;
    // Runs the failing call on a client aimed at the server; true when it failed.
    std::function<bool(cFTP &, FtpServer &)> fail;
    FailureCause cause;
};

bool login(cFTP &ftp, FtpServer &server)
{
    return ftp.Connect(server.host(), server.user(), server.password());
}

} // namespace

// Each cause the client can tell apart, from a real server or a port.
TEST(FailureReasons, EachCauseIsToldApart)
{
    // This builds default Options with one field changed by the lambda it is given.
    const auto serverOptions = [](auto change) {
        FtpServer::Options options;
        change(options);
        return options;
    };
    // The body counts as failed only when login succeeds and the download then fails. A login
    // failure therefore cannot pass for the expected file or folder cause.
    const auto download = [](const char *remote) {
        return [remote](cFTP &ftp, FtpServer &server) {
            const QTemporaryDir dir;
            return login(ftp, server)
                && !ftp.GetFile(QString::fromLatin1(remote), dir.filePath(QStringLiteral("f")), cFTP::Binary);
        };
    };
    const Case cases[] = {
        {"wrong password", {}, false,
         [](cFTP &ftp, FtpServer &server) { return !ftp.Connect(server.host(), server.user(), "wrong"); },
         FailureCause::LoginRefused},
        {"missing file", {}, false, download("/box/none.bin"), FailureCause::FileMissing},
        {"missing folder", {}, false, download("/nofolder/f.bin"), FailureCause::FolderMissing},
        {"firewall refusing the box's connection back", serverOptions([](auto &o) { o.refuseActive = true; }),
         false, download("/box/f.bin"), FailureCause::ActiveRefused},
        {"full disk on the box", serverOptions([](auto &o) { o.freeBytes = 1000; }), false,
         [](cFTP &ftp, FtpServer &server) {
             const QTemporaryDir dir;
             const QString local = dir.filePath(QStringLiteral("big"));
             return testfiles::write(local, QByteArray(100000, 'x')) && login(ftp, server)
                 && !ftp.PutFile(local, QStringLiteral("/box/big"), cFTP::Binary);
         },
         FailureCause::BoxDiskFull},
        {"server killed during a download", serverOptions([](auto &o) { o.bytesPerSecond = 20000; }), false,
         [](cFTP &ftp, FtpServer &server) {
             // The 200000-byte big.bin at 20000 per second keeps the download running well past
             // this 500 ms timer, so the kill lands mid-transfer.
             QTimer::singleShot(500, [&] { server.kill(); });
             const QTemporaryDir dir;
             bool failed = false;
             if (login(ftp, server))
                 Transfer_call([&] {
                     failed = !ftp.GetFile(QStringLiteral("/box/big.bin"), dir.filePath("f"), cFTP::Binary);
                     return true;
                 });
             return failed;
         },
         FailureCause::StoppedAnswering},
    };
    // Each case gets a fresh server and client, so a killed server or refused connection cannot
    // leak into the next case. SCOPED_TRACE names the case in any failure message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(c.options);
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        // Every case sees the same tree: a "box" folder holding a small f.bin and a 200000-byte
        // big.bin.
        ASSERT_TRUE(server.makeFolder(QStringLiteral("box")));
        ASSERT_TRUE(server.place(QStringLiteral("box/f.bin"), "bytes"));
        ASSERT_TRUE(server.place(QStringLiteral("box/big.bin"), QByteArray(200000, 'b')));
        cFTP ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ftp.setPassiveMode(c.passive);
        ASSERT_TRUE(c.fail(ftp, server));
        // Both enums are cast to int so gtest can print them, and the client's error and last
        // reply text explain a mismatch.
        EXPECT_EQ(int(Transfer_cause(ftp)), int(c.cause)) << qPrintable(ftp.errorString() + " / " + ftp.lastReplyText());
    }
}

TEST(FailureReasons, NothingAnsweringIsToldApartFromAStoppedBox)
{
    const Port closed(false);
    const Port frozen(true);
    // The refused port and the silently accepting port must both end as NoAnswer.
    for (quint16 port : {closed.number(), frozen.number()}) {
        cFTP ftp;
        ftp.setPort(port);
        ftp.setTimeouts(shortTimeouts());
        EXPECT_FALSE(ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("box"), QStringLiteral("dbox2")));
        EXPECT_EQ(int(Transfer_cause(ftp)), int(FailureCause::NoAnswer)) << qPrintable(ftp.errorString());
    }
}

// The catalogue text stays; the reason follows on a line of its own, in the
// window's language.
TEST(FailureReasons, TheMessageKeepsItsTextAndAddsTheReasonInTheWindowsLanguage)
{
    class ClientShell : public FakeShell
    {
    public:
        cFTP *ftp() const override { return client; }
        cFTP *client = nullptr;
    };
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    QStringList reasons;
    // The same wrong-password failure is reported once for each window language.
    for (int language : {0, 1000, 2000}) {
        cFTP ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ClientShell shell;
        shell.language = language;
        shell.client = &ftp;
        EXPECT_FALSE(ftp.Connect(server.host(), server.user(), QStringLiteral("wrong")));
        Transfer_fail(shell.transfers(), 10060);
        // The prompt must be the catalogue text passed to Transfer_fail, then a blank line, then
        // this language's reason text.
        EXPECT_EQ(shell.prompts.messages(), QStringList{shell.Text_load(10060) + "\n\n" + shell.Text_load(10670)});
        reasons << shell.Text_load(10670);
    }
    // removeDuplicates returns how many entries it removed, so any nonzero count means two
    // languages share one reason text.
    EXPECT_EQ(reasons.removeDuplicates(), 0) << "a language without its own text";
}

// A download onto a full disk of this computer names that, not an unknown
// error. Needs a small file system of its own (root).
TEST(FailureReasons, AFullLocalDiskSaysNoSpaceLeft)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    QTemporaryDir mountPoint;
    const QString point = mountPoint.path();
    // A 64 KiB tmpfs cannot hold the 1 MiB download, so writing the local file runs out of space.
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", point}) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs";
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.place(QStringLiteral("big.bin"), QByteArray(1024 * 1024, 'b')));
    cFTP ftp;
    ftp.setPort(server.port());
    ftp.setTimeouts(shortTimeouts());
    ASSERT_TRUE(ftp.Connect(server.host(), server.user(), server.password()));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("big.bin"), point + QStringLiteral("/big.bin"), cFTP::Binary));
    EXPECT_EQ(int(Transfer_cause(ftp)), int(FailureCause::LocalDiskFull)) << qPrintable(ftp.errorString());
    FakeShell shell;
    // The wording check below looks for English text, so the window must be English.
    shell.language = 1000; // English
    EXPECT_TRUE(Transfer_reason(shell.transfers(), ftp).contains(QLatin1String("no space left")));
    QProcess::execute(QStringLiteral("umount"), {point});
}

// Behind a firewall that refuses the box's connections back, only passive
// mode gets through; active stays the default.
TEST(PassiveMode, GetsThroughWhereActiveConnectionsAreRefused)
{
    FtpServer::Options options;
    options.refuseActive = true;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.place(QStringLiteral("f.bin"), "bytes"));
    const QTemporaryDir dir;
    for (bool passive : {false, true}) {
        cFTP ftp;
        // A new client must start in active mode before the loop sets the mode it tests.
        EXPECT_FALSE(ftp.passiveMode());
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ftp.setPassiveMode(passive);
        ASSERT_TRUE(login(ftp, server));
        // The download must succeed exactly when passive mode is on.
        EXPECT_EQ(ftp.GetFile(QStringLiteral("f.bin"), dir.filePath(QStringLiteral("f")), cFTP::Binary), passive);
    }
    const QStringList log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("PASV")));
    // The active attempt must stop at the refused PORT. Only the passive download may reach RETR,
    // so exactly one RETR should appear in the log.
    EXPECT_EQ(log.filter(QStringLiteral("RETR")).size(), 1) << "active mode got past the refused PORT";
}
