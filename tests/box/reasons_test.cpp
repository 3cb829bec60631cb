/*
 * Checks that CurlFtpClient sets a separate FailureCause for each way a session can fail. It does
 * this against a test FTP server made to misbehave through its options, loopback listeners that
 * refuse, stay silent or talk nonsense, and a tiny mounted file system. Two tests also check the
 * text shown to the user: tellTransferFailure keeps the catalogue message and adds the reason, and
 * failureReason names a full local disk. Each case gets a fresh server and a fresh client with
 * short timeouts, so failures come quickly and no state passes from one case to the next.
 */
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
    // Every client in this file shares these limits, so a stalled or silent peer ends the test
    // quickly.
    return quickTimeouts(1);
}

struct Case
{
    const char *what;
    FtpServer::Options options;
    // True runs the call with DataConnections::PcOpens and false with BoxOpens, as the loop below
    // does.
    bool passive;
    // Runs the failing call on a client aimed at the server; true when it failed.
    std::function<bool(FtpClient &, FtpServer &, DataConnections)> fail;
    FailureCause cause;
};

// BoxOpens is the default here, so callers that do not choose a mode test active transfers.
bool login(FtpClient &ftp, FtpServer &server, DataConnections data = DataConnections::BoxOpens)
{
    return ftp.connect(server.host(), server.user(), server.password(), data);
}

} // namespace

// Each cause the client can tell apart, from a real server or a port.
TEST(FailureReasons, EachCauseIsToldApart)
{
    // A case names only the options it changes; everything else keeps the FtpServer::Options
    // defaults.
    const auto serverOptions = [](auto change) {
        FtpServer::Options options;
        change(options);
        return options;
    };
    // The lambda returns true only if login succeeded and the download then failed. A login
    // failure therefore cannot pass for the cause under test. The temporary folder lives only for
    // the call.
    const auto download = [](const char *remote) {
        return [remote](FtpClient &ftp, FtpServer &server, DataConnections data) {
            const QTemporaryDir dir;
            return login(ftp, server, data) && !ftp.getFile(QString::fromLatin1(remote), dir.filePath(QStringLiteral("f")));
        };
    };
    const Case cases[] = {
        {"wrong password", {}, false,
         [](FtpClient &ftp, FtpServer &server, DataConnections data) {
             // True when the login fails, which is the failure this case expects.
             return !ftp.connect(server.host(), server.user(), "wrong", data);
         },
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
         [](FtpClient &ftp, FtpServer &server, DataConnections data) {
             const QTemporaryDir dir;
             const QString local = dir.filePath(QStringLiteral("big"));
             // The 100000-byte upload is far larger than the 1000 free bytes the server is given.
             return testfiles::write(local, QByteArray(100000, 'x')) && login(ftp, server, data)
                 && !ftp.putFile(local, QStringLiteral("/box/big"));
         },
         FailureCause::BoxDiskFull},
        // vsftpd's answer to a write that failed on the box.
        {"full disk on the box, answered 426",
         serverOptions([](auto &o) {
             o.freeBytes = 1000;
             // This replaces the server's default disk-full reply, so the client must read both
             // replies as BoxDiskFull.
             o.diskFullReply = QStringLiteral("426 Failure writing to local file.");
         }),
         false,
         [](FtpClient &ftp, FtpServer &server, DataConnections data) {
             const QTemporaryDir dir;
             const QString local = dir.filePath(QStringLiteral("big"));
             return testfiles::write(local, QByteArray(100000, 'x')) && login(ftp, server, data)
                 && !ftp.putFile(local, QStringLiteral("/box/big"));
         },
         FailureCause::BoxDiskFull},
        {"server killed during a download", serverOptions([](auto &o) { o.bytesPerSecond = 20000; }), false,
         [](FtpClient &ftp, FtpServer &server, DataConnections data) {
             // At 20000 bytes a second, the 200000-byte big.bin needs about ten seconds, so a kill
             // after 500 ms lands in the middle of the transfer.
             QTimer::singleShot(500, [&] { server.kill(); });
             const QTemporaryDir dir;
             bool failed = false;
             if (login(ftp, server, data))
                 callFtp([&] {
                     failed = !ftp.getFile(QStringLiteral("/box/big.bin"), dir.filePath("f"));
                     return true;
                 });
             return failed;
         },
         FailureCause::StoppedAnswering},
        {"a box that trickles two bytes a second", serverOptions([](auto &o) { o.trickleBytesPerSecond = 2; }),
         false,
         [](FtpClient &ftp, FtpServer &server, DataConnections data) {
             FtpClient::Timeouts timeouts = shortTimeouts();
             // At two bytes a second, ten.bin's ten bytes would need about five seconds. The case
             // expects the client to end this as TooSlow rather than as silence.
             timeouts.deadlineFloorSeconds = 1;
             ftp.setTimeouts(timeouts);
             QByteArray bytes;
             return login(ftp, server, data) && !ftp.getData(QStringLiteral("/box/ten.bin"), bytes, 100);
         },
         FailureCause::TooSlow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(c.options);
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        // Every case sees the same tree. The missing-file and missing-folder cases rely on
        // /box/none.bin and /nofolder never being placed.
        ASSERT_TRUE(server.makeFolder(QStringLiteral("box")));
        ASSERT_TRUE(server.place(QStringLiteral("box/f.bin"), "bytes"));
        ASSERT_TRUE(server.place(QStringLiteral("box/ten.bin"), "ten bytes!"));
        ASSERT_TRUE(server.place(QStringLiteral("box/big.bin"), QByteArray(200000, 'b')));
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        // The call must fail first, so the cause compared below belongs to a real failure.
        ASSERT_TRUE(c.fail(ftp, server, c.passive ? DataConnections::PcOpens : DataConnections::BoxOpens));
        // Casting to int lets gtest print both values when they differ.
        EXPECT_EQ(int(ftp.failureCause()), int(c.cause)) << qPrintable(ftp.errorString() + " / " + ftp.lastReplyText());
    }
}

TEST(FailureReasons, NothingAnsweringIsToldApartFromAStoppedBox)
{
    // One port refuses connections and the other accepts but never speaks. The client must call
    // both NoAnswer.
    const LoopbackListener closed(LoopbackListener::Behaviour::Refuse);
    const LoopbackListener frozen(LoopbackListener::Behaviour::HoldSilent);
    for (quint16 port : {closed.port(), frozen.port()}) {
        CurlFtpClient ftp;
        ftp.setPort(port);
        ftp.setTimeouts(shortTimeouts());
        EXPECT_FALSE(ftp.connect(QStringLiteral("127.0.0.1"), QStringLiteral("box"), QStringLiteral("dbox2")));
        EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::NoAnswer)) << qPrintable(ftp.errorString());
    }
}

// Something answers, but not as an FTP server does - a greeting line of
// 10 MB: that is not "nothing answers at this address".
TEST(FailureReasons, AnAnswerThatIsNoFtpServersIsNotTakenForSilence)
{
    // The greeting is a 10 MB line, and every command after it gets "500 what?".
    const LoopbackListener talker(QByteArray(10 * 1024 * 1024, 'x') + "\r\n",
                                  [](const QByteArray &) { return QByteArray("500 what?\r\n"); });
    ASSERT_NE(talker.port(), 0);
    CurlFtpClient ftp;
    ftp.setPort(talker.port());
    ftp.setTimeouts(shortTimeouts());
    EXPECT_FALSE(ftp.connect(QStringLiteral("127.0.0.1"), QStringLiteral("box"), QStringLiteral("dbox2")));
    EXPECT_NE(int(ftp.failureCause()), int(FailureCause::NoAnswer)) << qPrintable(ftp.errorString());
    EXPECT_NE(int(ftp.failureCause()), int(FailureCause::StoppedAnswering)) << qPrintable(ftp.errorString());
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("not as an FTP server"))) << qPrintable(ftp.errorString());
}

// The catalogue text stays; the reason follows on a line of its own, in the
// window's language.
TEST(FailureReasons, TheMessageKeepsItsTextAndAddsTheReasonInTheWindowsLanguage)
{
    // The override hands the message code this loop's client, so the reason it adds comes from
    // that client's failure.
    class ClientShell : public FakeServices
    {
    public:
        FtpClient *ftp() const override { return client; }
        FtpClient *client = nullptr;
    };
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    QStringList reasons;
    // Each language gets its own client and shell, so the prompts collected hold only this pass's
    // message.
    for (int language : {0, 1000, 2000}) {
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(shortTimeouts());
        ClientShell shell;
        shell.language = language;
        shell.client = &ftp;
        EXPECT_FALSE(ftp.connect(server.host(), server.user(), QStringLiteral("wrong")));
        tellTransferFailure(shell.transfers(), 10060);
        // The catalogue text for the number passed stays first. The reason follows after a blank
        // line, as catalogue text 10670 in the shell's language.
        EXPECT_EQ(shell.prompts.messages(), QStringList{shell.catalogueText(10060) + "\n\n" + shell.catalogueText(10670)});
        reasons << shell.catalogueText(10670);
    }
    // removeDuplicates returns how many it dropped, so 0 means each language gave a text of its
    // own.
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
    // A 64k tmpfs cannot hold the 1 MB file, so the local write fails partway through.
    if (testprocess::run(QStringLiteral("mount"), {{"-t", "tmpfs", "-o", "size=64k", "tmpfs", point}}).exitCode != 0)
        GTEST_SKIP() << "cannot mount a tmpfs";
    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.place(QStringLiteral("big.bin"), QByteArray(1024 * 1024, 'b')));
    CurlFtpClient ftp;
    ftp.setPort(server.port());
    ftp.setTimeouts(shortTimeouts());
    ASSERT_TRUE(ftp.connect(server.host(), server.user(), server.password()));
    EXPECT_FALSE(ftp.getFile(QStringLiteral("big.bin"), point + QStringLiteral("/big.bin")));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::LocalDiskFull)) << qPrintable(ftp.errorString());
    FakeServices shell;
    shell.language = 1000; // English
    // The reason is read from the client's failure in the English text.
    EXPECT_TRUE(failureReason(shell.transfers(), ftp).contains(QLatin1String("no space left")));
    testprocess::run(QStringLiteral("umount"), {{point}});
}
