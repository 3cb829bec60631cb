#include "box/curlftpclient.h"
#include "box/transferframe.h"

#include "support/ftpserver.h"
#include "support/fakeservices.h"
#include "support/loopbacklistener.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testnet::LoopbackListener;

FtpClient::Timeouts shortTimeouts()
{
    return quickTimeouts(1);
}

struct Case
{
    const char *what;
    FtpServer::Options options;
    bool passive;
    // Runs the failing call on a client aimed at the server; true when it failed.
    std::function<bool(CurlFtpClient &, FtpServer &)> fail;
    FailureCause cause;
};

bool login(CurlFtpClient &ftp, FtpServer &server)
{
    return ftp.Connect(server.host(), server.user(), server.password());
}

} // namespace

// Each cause the client can tell apart, from a real server or a port.
TEST(FailureReasons, EachCauseIsToldApart)
{
    const auto serverOptions = [](auto change) {
        FtpServer::Options options;
        change(options);
        return options;
    };
    const auto download = [](const char *remote) {
        return [remote](CurlFtpClient &ftp, FtpServer &server) {
            const QTemporaryDir dir;
            return login(ftp, server)
                && !ftp.GetFile(QString::fromLatin1(remote), dir.filePath(QStringLiteral("f")), FtpClient::Binary);
        };
    };
    const Case cases[] = {
        {"wrong password", {}, false,
         [](CurlFtpClient &ftp, FtpServer &server) { return !ftp.Connect(server.host(), server.user(), "wrong"); },
         FailureCause::LoginRefused},
        {"missing file", {}, false, download("/box/none.bin"), FailureCause::FileMissing},
        {"missing folder", {}, false, download("/nofolder/f.bin"), FailureCause::FolderMissing},
        {"firewall refusing the box's connection back", serverOptions([](auto &o) { o.refuseActive = true; }),
         false, download("/box/f.bin"), FailureCause::ActiveRefused},
        // 425 to the transfer command: in active mode the box could not
        // connect back, in passive mode this computer could not connect.
        {"data connection refused (425) in active mode",
         serverOptions([](auto &o) { o.refuseDataConnection = true; }), false, download("/box/f.bin"),
         FailureCause::ActiveRefused},
        {"data connection refused (425) in passive mode",
         serverOptions([](auto &o) { o.refuseDataConnection = true; }), true, download("/box/f.bin"),
         FailureCause::PassiveFailed},
        {"full disk on the box", serverOptions([](auto &o) { o.freeBytes = 1000; }), false,
         [](CurlFtpClient &ftp, FtpServer &server) {
             const QTemporaryDir dir;
             const QString local = dir.filePath(QStringLiteral("big"));
             return testfiles::write(local, QByteArray(100000, 'x')) && login(ftp, server)
                 && !ftp.PutFile(local, QStringLiteral("/box/big"), FtpClient::Binary);
         },
         FailureCause::BoxDiskFull},
        // vsftpd's answer to a write that failed on the box.
        {"full disk on the box, answered 426",
         serverOptions([](auto &o) {
             o.freeBytes = 1000;
             o.diskFullReply = QStringLiteral("426 Failure writing to local file.");
         }),
         false,
         [](CurlFtpClient &ftp, FtpServer &server) {
             const QTemporaryDir dir;
             const QString local = dir.filePath(QStringLiteral("big"));
             return testfiles::write(local, QByteArray(100000, 'x')) && login(ftp, server)
                 && !ftp.PutFile(local, QStringLiteral("/box/big"), FtpClient::Binary);
         },
         FailureCause::BoxDiskFull},
        {"server killed during a download", serverOptions([](auto &o) { o.bytesPerSecond = 20000; }), false,
         [](CurlFtpClient &ftp, FtpServer &server) {
             QTimer::singleShot(500, [&] { server.kill(); });
             const QTemporaryDir dir;
             bool failed = false;
             if (login(ftp, server))
                 callFtp([&] {
                     failed = !ftp.GetFile(QStringLiteral("/box/big.bin"), dir.filePath("f"), FtpClient::Binary);
                     return true;
                 });
             return failed;
         },
         FailureCause::StoppedAnswering},
        {"a box that trickles two bytes a second", serverOptions([](auto &o) { o.trickleBytesPerSecond = 2; }),
         false,
         [](CurlFtpClient &ftp, FtpServer &server) {
             FtpClient::Timeouts timeouts = shortTimeouts();
             timeouts.deadlineFloorSeconds = 1;
             ftp.setTimeouts(timeouts);
             QByteArray data;
             return login(ftp, server) && !ftp.GetData(QStringLiteral("/box/ten.bin"), data, FtpClient::Binary, 100);
         },
         FailureCause::TooSlow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(c.options);
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        ASSERT_TRUE(server.makeFolder(QStringLiteral("box")));
        ASSERT_TRUE(server.place(QStringLiteral("box/f.bin"), "bytes"));
        ASSERT_TRUE(server.place(QStringLiteral("box/ten.bin"), "ten bytes!"));
        ASSERT_TRUE(server.place(QStringLiteral("box/big.bin"), QByteArray(200000, 'b')));
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ftp.setPassiveMode(c.passive);
        ASSERT_TRUE(c.fail(ftp, server));
        EXPECT_EQ(int(ftp.failureCause()), int(c.cause)) << qPrintable(ftp.errorString() + " / " + ftp.lastReplyText());
    }
}

TEST(FailureReasons, NothingAnsweringIsToldApartFromAStoppedBox)
{
    const LoopbackListener closed(LoopbackListener::Behaviour::Refuse);
    const LoopbackListener frozen(LoopbackListener::Behaviour::HoldSilent);
    for (quint16 port : {closed.port(), frozen.port()}) {
        CurlFtpClient ftp;
        ftp.setPort(port);
        ftp.setTimeouts(shortTimeouts());
        EXPECT_FALSE(ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("box"), QStringLiteral("dbox2")));
        EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::NoAnswer)) << qPrintable(ftp.errorString());
    }
}

// Something answers, but not as an FTP server does - a greeting line of
// 10 MB: that is not "nothing answers at this address".
TEST(FailureReasons, AnAnswerThatIsNoFtpServersIsNotTakenForSilence)
{
    const LoopbackListener talker(QByteArray(10 * 1024 * 1024, 'x') + "\r\n",
                                  [](const QByteArray &) { return QByteArray("500 what?\r\n"); });
    ASSERT_NE(talker.port(), 0);
    CurlFtpClient ftp;
    ftp.setPort(talker.port());
    ftp.setTimeouts(shortTimeouts());
    EXPECT_FALSE(ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("box"), QStringLiteral("dbox2")));
    EXPECT_NE(int(ftp.failureCause()), int(FailureCause::NoAnswer)) << qPrintable(ftp.errorString());
    EXPECT_NE(int(ftp.failureCause()), int(FailureCause::StoppedAnswering)) << qPrintable(ftp.errorString());
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("not as an FTP server"))) << qPrintable(ftp.errorString());
}

// The catalogue text stays; the reason follows on a line of its own, in the
// window's language.
TEST(FailureReasons, TheMessageKeepsItsTextAndAddsTheReasonInTheWindowsLanguage)
{
    class ClientShell : public FakeServices
    {
    public:
        FtpClient *ftp() const override { return client; }
        FtpClient *client = nullptr;
    };
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    QStringList reasons;
    for (int language : {0, 1000, 2000}) {
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ClientShell shell;
        shell.language = language;
        shell.client = &ftp;
        EXPECT_FALSE(ftp.Connect(server.host(), server.user(), QStringLiteral("wrong")));
        tellTransferFailure(shell.transfers(), 10060);
        EXPECT_EQ(shell.prompts.messages(), QStringList{shell.catalogueText(10060) + "\n\n" + shell.catalogueText(10670)});
        reasons << shell.catalogueText(10670);
    }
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
    if (testprocess::run(QStringLiteral("mount"), {{"-t", "tmpfs", "-o", "size=64k", "tmpfs", point}}).exitCode != 0)
        GTEST_SKIP() << "cannot mount a tmpfs";
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.place(QStringLiteral("big.bin"), QByteArray(1024 * 1024, 'b')));
    CurlFtpClient ftp;
    ftp.setPort(server.port());
    ftp.setTimeouts(shortTimeouts());
    ASSERT_TRUE(ftp.Connect(server.host(), server.user(), server.password()));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("big.bin"), point + QStringLiteral("/big.bin"), FtpClient::Binary));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::LocalDiskFull)) << qPrintable(ftp.errorString());
    FakeServices shell;
    shell.language = 1000; // English
    EXPECT_TRUE(failureReason(shell.transfers(), ftp).contains(QLatin1String("no space left")));
    testprocess::run(QStringLiteral("umount"), {{point}});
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
        CurlFtpClient ftp;
        EXPECT_FALSE(ftp.passiveMode());
        ftp.setPort(server.port());
        // The refused PORT fails at once; the passive download must not
        // fail only because a busy machine kept the server from answering
        // within a second.
        FtpClient::Timeouts timeouts = shortTimeouts();
        timeouts.connectSeconds = timeouts.responseSeconds = timeouts.lowSpeedSeconds = 10;
        ftp.setTimeouts(timeouts);
        ftp.setPassiveMode(passive);
        ASSERT_TRUE(login(ftp, server));
        EXPECT_EQ(ftp.GetFile(QStringLiteral("f.bin"), dir.filePath(QStringLiteral("f")), FtpClient::Binary), passive);
    }
    const QStringList log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("PASV")));
    EXPECT_EQ(log.filter(QStringLiteral("RETR")).size(), 1) << "active mode got past the refused PORT";
}
