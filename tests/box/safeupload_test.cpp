#include "box/backupstore.h"
#include "box/curlftpclient.h"
#include "box/transferframe.h"

#include "support/ftpserver.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray randomBytes(int size, quint32 start)
{
    QRandomGenerator random(start);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The window's view of the one client; the box's old file is backed up
// into the shell's folder before each upload.
struct ClientShell : FakeServices
{
    FtpClient *client = nullptr;
    FtpClient *ftp() const override { return client; }
};

// A box with an old logo-fb in /boot and a new one to send.
class SafeUpload : public ::testing::Test
{
protected:
    void startServer(const FtpServer::Options &options)
    {
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->start()) << qPrintable(server->errorString());
        ASSERT_TRUE(server->makeFolder(QStringLiteral("boot")));
        ASSERT_TRUE(server->place(QStringLiteral("boot/logo-fb"), oldLogo));
        ASSERT_TRUE(testfiles::write(local, newLogo));
        shell.client = &ftp;
        ftp.setPort(server->port());
        FtpClient::Timeouts timeouts;
        timeouts.connectSeconds = 2;
        timeouts.responseSeconds = 3;
        timeouts.dataConnectionSeconds = 2;
        timeouts.lowSpeedSeconds = 3;
        ftp.setTimeouts(timeouts);
        ASSERT_TRUE(ftp.connect(server->host(), server->user(), server->password())) << qPrintable(ftp.errorString());
    }
    QByteArray onBox() const { return testfiles::read(server->file(QStringLiteral("boot/logo-fb"))); }
    bool temporaryLeft() const { return QFileInfo::exists(server->file(QStringLiteral("boot/.logo-fb.part"))); }

    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("new.m1v"));
    const QByteArray oldLogo = randomBytes(300 * 1024, 1);
    const QByteArray newLogo = randomBytes(1024 * 1024, 2);
    std::unique_ptr<FtpServer> server;
    CurlFtpClient ftp;
    ClientShell shell;
};

} // namespace

TEST(SafeUploadNames, TheTemporaryFileLiesBesideTheTarget)
{
    EXPECT_EQ(partFileName(QStringLiteral("/var/tuxbox/boot/logo-fb")),
              QStringLiteral("/var/tuxbox/boot/.logo-fb.part"));
    EXPECT_EQ(partFileName(QStringLiteral("services.xml")), QStringLiteral(".services.xml.part"));
}

TEST_F(SafeUpload, ArrivesUnderATemporaryNameAndIsRenamedOverTheTarget)
{
    startServer({});
    UploadForm form = UploadForm::None;
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb"), &form),
              UploadResult::Arrived);
    EXPECT_EQ(form, UploadForm::Renamed);
    EXPECT_EQ(onBox(), newLogo);
    EXPECT_FALSE(temporaryLeft());
    const QStringList log = server->log();
    EXPECT_TRUE(log.contains(QStringLiteral("STOR .logo-fb.part"))) << qPrintable(log.join(u' '));
    EXPECT_FALSE(log.contains(QStringLiteral("STOR logo-fb")));
    EXPECT_GT(log.indexOf(QStringLiteral("RNTO logo-fb")), log.indexOf(QStringLiteral("RETR .logo-fb.part")));
}

// A box that stores something else keeps its old file.
TEST_F(SafeUpload, AGarbledUploadIsNeverRenamedOverTheTarget)
{
    FtpServer::Options options;
    options.alterStored = QStringLiteral("all");
    startServer(options);
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
              UploadResult::Altered);
    EXPECT_EQ(onBox(), oldLogo);
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(SafeUpload, AFullDiskLeavesTheBoxsFileAsItWas)
{
    FtpServer::Options options;
    options.freeBytes = 49152;
    startServer(options);
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
              UploadResult::Failed);
    EXPECT_EQ(onBox(), oldLogo);
    EXPECT_FALSE(temporaryLeft()) << "the cut-off temporary file still fills the disk";
}

TEST_F(SafeUpload, AServerKilledMidUploadLeavesTheBoxsFileAsItWas)
{
    FtpServer::Options options;
    options.bytesPerSecond = 256 * 1024; // four seconds for the whole file
    startServer(options);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QFileInfo(server->file(QStringLiteral("boot/.logo-fb.part"))).size() > 0
            || QFileInfo(server->file(QStringLiteral("boot/logo-fb"))).size() != oldLogo.size()) {
            server->kill();
            watch.stop();
        }
    });
    watch.start(20);
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
              UploadResult::Failed);
    EXPECT_FALSE(watch.isActive()) << "the server was not killed during the upload";
    EXPECT_EQ(onBox(), oldLogo);
}

// Where the server will not rename over an existing file, the file can only
// go in place, the one way that can damage the box's file: asked first, No
// sends nothing, Yes sends it in place and reads it back.
TEST_F(SafeUpload, AServerThatRefusesToRenameOverAFileGetsItInPlaceOnlyWhenTheUserSaysSo)
{
    FtpServer::Options options;
    options.noRenameOverFile = true;
    startServer(options);
    const QString asked = shell.catalogueText(10783).replace(QStringLiteral("%1"), QStringLiteral("logo-fb"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        shell.prompts.clear();
        shell.prompts.answer(yes);
        UploadForm form = UploadForm::None;
        EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb"), &form),
                  yes ? UploadResult::Arrived : UploadResult::NotSent);
        ASSERT_EQ(shell.prompts.prompts().size(), 1u);
        EXPECT_EQ(shell.prompts.prompts().front().kind, ScriptedPrompter::Kind::Question);
        EXPECT_EQ(shell.prompts.prompts().front().text, asked);
        EXPECT_EQ(form, yes ? UploadForm::InPlace : UploadForm::None);
        EXPECT_EQ(onBox(), yes ? newLogo : oldLogo);
        EXPECT_EQ(server->log().filter(QStringLiteral("STOR logo-fb")).size(), yes ? 1 : 0);
        EXPECT_FALSE(temporaryLeft());
    }
}

// An in-place send that breaks says that the box's file is damaged and
// offers the backup just made; Yes sends it back.
TEST_F(SafeUpload, AnInPlaceSendThatBreaksOffersTheBackupBack)
{
    FtpServer::Options options;
    options.noRenameOverFile = true;
    options.breakStoreOf = QStringLiteral("logo-fb");
    startServer(options);
    shell.prompts.answer(true); // overwrite in place
    shell.prompts.answer(true); // send the backup back
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
              UploadResult::Damaged);
    const auto prompts = shell.prompts.prompts();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[1].kind, ScriptedPrompter::Kind::Question);
    // With the reason the client saw: the full disk's 452, or the data
    // connection closed before it (which of the two comes first is the
    // network's choice).
    const QString told = shell.catalogueText(10784).replace(QStringLiteral("%1"), QStringLiteral("logo-fb"));
    EXPECT_TRUE(prompts[1].text == QString(told).replace(QStringLiteral("%2"), shell.catalogueText(10675))
                || prompts[1].text == QString(told).replace(QStringLiteral("%2"), shell.catalogueText(10672)))
        << qPrintable(prompts[1].text);
    EXPECT_EQ(prompts[2].text, shell.catalogueText(10786).replace(QStringLiteral("%1"), QStringLiteral("logo-fb")));
    EXPECT_EQ(onBox(), oldLogo);
}

// Size claims that are off by a little, the box's file whole all the same:
// the backup taken before the upload holds all of it before anything is
// sent, and a SIZE answered 550 is not taken for a missing file.
TEST_F(SafeUpload, TheBackupBeforeTheUploadHoldsTheWholeFileWhateverTheBoxClaims)
{
    using SizeReply = FtpServer::SizeReply;
    struct Case { const char *what; SizeReply size; qint64 sizeOffset; std::optional<qint64> claimOffset; };
    const Case cases[] = {
        {"SIZE 100 short", SizeReply::True, -100, {}},
        {"SIZE answered 550", SizeReply::Missing, 0, {}},
        {"no SIZE, 150 claims 100 short", SizeReply::Refused, 0, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startServer(sizeClaims(c.size, c.sizeOffset, c.claimOffset));
        EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
                  UploadResult::Arrived);
        const QString backups = shell.transfers().backupDir;
        const QList<BackupVersion> kept = BackupStore(backups).versions(server->host(), "/boot/logo-fb");
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(testfiles::read(kept.first().path), oldLogo);
        ftp.disconnect();
        ASSERT_TRUE(QDir(backups + "/backups").removeRecursively());
    }
}

// The read-back sees every byte the box holds: one that stores two bytes
// more than it was sent and answers SIZE two short keeps its old file.
TEST_F(SafeUpload, TheReadBackCatchesBytesTheBoxAddedBehindASizeThatHidesThem)
{
    FtpServer::Options options;
    options.storeExtra = "XX";
    options.sizeOffset = -2;
    startServer(options);
    EXPECT_EQ(uploadChecked(shell.transfers(), local, QStringLiteral("/boot/logo-fb")),
              UploadResult::Altered);
    EXPECT_EQ(onBox(), oldLogo);
    EXPECT_FALSE(temporaryLeft());
}
