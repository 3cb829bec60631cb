// Every writer of the programs on a disk that cannot take the file: under
// a file-size limit, and on a small file system filled to the last byte.
// Each must fail with the system's own reason and leave the file that was
// there as it was. The limits bind a forked child only, and the full file
// system is a tmpfs in a mount namespace of that child.
#include "bootlogo/bootlogoload.h"
#include "tessel/paletteexport.h"
#include "base/fileaccess.h"
#include "support/testfiles.h"
#include "box/backupstore.h"
#include "box/curlftpclient.h"
#include "support/ftpserver.h" // the test server

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray OldTarget = "the old one";

// Both larger than the room either way leaves: the small one fits Qt's
// write buffer, so its failure shows only when the buffer is flushed; the
// large one is cut short part-way by the system.
const qint64 NewSizes[] = {7680, 300000};

QByteArray newBytes(qint64 size)
{
    return QByteArray(size, '\x5a');
}

QString sizeName(qint64 size)
{
    return QString::number(size);
}

enum class Disk { FileSizeLimit, Full };

struct Writer
{
    const char *name;
    // Writes size bytes to target; false and the reason on failure.
    std::function<bool(const QString &target, qint64 size, QString *error)> write;
    // The file that is there before, in folder; folder/target when empty.
    std::function<QString(const QString &folder)> targetIn = {};
};

// Runs body in a forked child and hands back what it wrote to the pipe,
// or a note on how it ended otherwise.
QString inChild(const std::function<QString()> &body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("no pipe");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(30);
        const QByteArray result = body().toUtf8();
        const ssize_t written = ::write(pipeEnds[1], result.constData(), size_t(result.size()));
        _exit(written == result.size() ? 0 : 1);
    }
    close(pipeEnds[1]);
    QByteArray result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child ended with status %1: %2").arg(status).arg(QString::fromUtf8(result));
    return QString::fromUtf8(result);
}

// A tmpfs of a few pages at folder, in a mount namespace of this process
// alone (a user namespace too when not root); false where the system
// allows neither.
bool mountSmallFileSystem(const QString &folder)
{
    const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (unshare(flags) != 0)
        return false;
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
}

// Takes every block left on the file system of folder.
void fillUp(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(512, '\0');
    while (filler.write(block) == block.size()) {
    }
    // The last bytes of a block.
    while (filler.write(block.left(1)) == 1) {
    }
}

// In the child: one writer on one kind of disk. Empty when all is well.
QString tryWriter(const Writer &writer, qint64 size, Disk disk, const QString &folder)
{
    if (disk == Disk::Full && !mountSmallFileSystem(folder))
        return QStringLiteral("skip");
    const QString target = writer.targetIn ? writer.targetIn(folder) : folder + QStringLiteral("/target");
    if (!QDir().mkpath(QFileInfo(target).path()) || !testfiles::write(target, OldTarget))
        return QStringLiteral("cannot write the old target");
    // The target's own folder: where a writer's temporary files would stay.
    const QString targetFolder = QFileInfo(target).path();
    if (disk == Disk::Full) {
        fillUp(folder);
    } else {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    const QStringList before = QDir(targetFolder).entryList(QDir::Files | QDir::Hidden);
    QString reason;
    QString problems;
    if (writer.write(target, size, &reason))
        problems += QStringLiteral("reported success; ");
    const QString expected = disk == Disk::Full ? QStringLiteral("No space left on device")
                                                : QStringLiteral("File too large");
    if (!reason.contains(expected))
        problems += QStringLiteral("reason \"%1\", not \"%2\"; ").arg(reason, expected);
    const QByteArray now = testfiles::read(target);
    if (now != OldTarget)
        problems += QStringLiteral("the old target now holds %1 bytes; ").arg(now.size());
    const QStringList after = QDir(targetFolder).entryList(QDir::Files | QDir::Hidden);
    if (after != before)
        problems += QStringLiteral("left behind: %1; ").arg(after.join(u' '));
    return problems;
}

class Writers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        for (const qint64 size : NewSizes) {
            ASSERT_TRUE(server.place(sizeName(size), newBytes(size)));
            ASSERT_TRUE(testfiles::write(dir.filePath(sizeName(size)), newBytes(size)));
        }
    }

    FtpServer server;
    QTemporaryDir dir;
};

TEST_F(Writers, AFullDiskFailsEveryWriterWithTheSystemsReasonAndKeepsTheOldFile)
{
    const QString sources = dir.path();
    const QString pal = dir.filePath(QStringLiteral("pair.pal"));
    FtpServer &box = server;
    const Writer writers[] = {
        {"atomic write", [](const QString &target, qint64 size, QString *error) {
             return writeFileAtomic(target, newBytes(size), error);
         }},
        {"boot-logo copy", [&sources](const QString &target, qint64 size, QString *error) {
             return File_copy(sources + u'/' + sizeName(size), target, error);
         }},
        {"download", [&box](const QString &target, qint64 size, QString *error) {
             CurlFtpClient ftp;
             ftp.setPort(box.port());
             FtpClient::Timeouts timeouts;
             timeouts.responseSeconds = 5;
             ftp.setTimeouts(timeouts);
             if (!ftp.connect(box.host(), box.user(), box.password())) {
                 *error = QStringLiteral("no connection: ") + ftp.errorString();
                 return false;
             }
             const bool done = ftp.getFile(sizeName(size), target);
             *error = ftp.errorString();
             ftp.disconnect();
             return done;
         }},
        {"Tessel's pair", [&pal](const QString &target, qint64, QString *error) {
             QImage picture(720, 576, QImage::Format_RGB32);
             picture.fill(qRgb(10, 20, 30));
             const tessel::PaletteExport pair = tessel::buildPaletteExport(picture);
             // The PAL file (768 bytes) fits beside; the RAW file does not.
             return tessel::writePalRawPair(pair, pal, target, error);
         }},
        // The box's file kept before an upload replaces it; target is an
        // older version of it.
        {"box backup",
         [](const QString &target, qint64 size, QString *error) {
             // The working-files place the older version lies in.
             const BackupStore backups(target.left(target.lastIndexOf(QStringLiteral("/backups/"))));
             return backups.keep(QStringLiteral("box"), QStringLiteral("/var/tuxbox/boot/logo-fb"), newBytes(size),
                                 error);
         },
         [](const QString &folder) {
             return BackupStore(folder).folderOf(QStringLiteral("box"), QStringLiteral("/var/tuxbox/boot/logo-fb")) +
                    QStringLiteral("/20260101-000000-000");
         }},
    };
    int skipped = 0;
    for (const Writer &writer : writers) {
        for (const qint64 size : NewSizes) {
            for (const Disk disk : {Disk::FileSizeLimit, Disk::Full}) {
                const char *diskName = disk == Disk::Full ? "full file system" : "file-size limit";
                SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(size) + " bytes, " + diskName);
                const QString folder =
                    dir.filePath(QStringLiteral("%1-%2-%3").arg(writer.name).arg(size).arg(int(disk)));
                ASSERT_TRUE(QDir().mkpath(folder));
                const QString outcome = inChild([&] { return tryWriter(writer, size, disk, folder); });
                if (outcome == QLatin1String("skip")) {
                    ++skipped;
                    continue;
                }
                EXPECT_TRUE(outcome.isEmpty()) << qPrintable(outcome);
            }
        }
    }
    if (skipped > 0)
        GTEST_SKIP() << "no small file system could be mounted here; the file-size limit was tried";
}

} // namespace
