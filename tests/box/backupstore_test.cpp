#include "support/testfiles.h"
#include "box/backupstore.h"
#include "box/boxfileset.h"
#include "support/fakeservices.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray versionBytes(int n)
{
    return "version " + QByteArray::number(n) + QByteArray("\0\r\n", 3);
}

} // namespace

// Kept in a quick loop, so many versions share a second or a millisecond:
// the 21st removes the oldest, the order stays the order of keeping, and
// files of other names in the folder are left alone.
TEST(BackupStore, TheTwentyFirstVersionRemovesTheOldest)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    const QString remote = QStringLiteral("/var/tuxbox/boot/logo-fb");
    const QString folder = dir.filePath("backups/192.168.0.23/var/tuxbox/boot/logo-fb");
    EXPECT_EQ(backups.folderOf("192.168.0.23", remote), folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testfiles::write(folder + "/notes.txt", "mine"));

    QStringList written;
    for (int n = 0; n < 21; ++n) {
        QString error, path;
        ASSERT_TRUE(backups.keep("192.168.0.23", remote, versionBytes(n), &error, &path)) << qPrintable(error);
        written << path;
        if (n == 19) {
            ASSERT_EQ(backups.versions("192.168.0.23", remote).size(), 20);
            EXPECT_TRUE(QFileInfo::exists(written.first()));
        }
    }
    const QList<BackupVersion> kept = backups.versions("192.168.0.23", remote);
    ASSERT_EQ(kept.size(), 20);
    EXPECT_FALSE(QFileInfo::exists(written.first()));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(kept.at(i).path, written.at(20 - i)) << i;
        EXPECT_EQ(testfiles::read(kept.at(i).path), versionBytes(20 - i)) << i;
        EXPECT_EQ(kept.at(i).size, versionBytes(20 - i).size());
        EXPECT_LE(kept.at(i).taken.secsTo(QDateTime::currentDateTimeUtc()), 60) << i;
    }
    EXPECT_EQ(testfiles::read(folder + "/notes.txt"), "mine");
    EXPECT_EQ(backups.boxes(), QStringList{"192.168.0.23"});
    EXPECT_EQ(backups.remotePaths("192.168.0.23"), QStringList{remote});
}

// A version written under a clock that went back still counts as the newest.
TEST(BackupStore, ANewVersionIsTheNewestWhateverTheClockSays)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    const QString folder = backups.folderOf("box", "services");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testfiles::write(folder + "/29991231-235959-999", "from the future"));
    QString path;
    ASSERT_TRUE(backups.keep("box", "services", "now", nullptr, &path));
    const QList<BackupVersion> kept = backups.versions("box", "services");
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.first().path, path);
    EXPECT_EQ(testfiles::read(kept.first().path), "now");
}

// Names from the box or the settings never lead out of the backup folder.
TEST(BackupStore, NamesStayInsideTheBackupFolder)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    const struct { const char *box; const char *remote; const char *folder; } cases[] = {
        {"10.0.0.1", "/var//tuxbox/./logo-lcd", "backups/10.0.0.1/var/tuxbox/_/logo-lcd"},
        {"..", "../../etc/passwd", "backups/_/_/_/etc/passwd"},
        {"a/b", "logo-fb", "backups/a_b/logo-fb"},
        {"", "", "backups/_"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backups.folderOf(c.box, c.remote), dir.filePath(c.folder)) << c.box << " " << c.remote;
}

// A folder that cannot be made fails the backup with the system's reason:
// here a file stands where the box's folder belongs.
TEST(BackupStore, AFolderThatCannotBeMadeGivesTheSystemsReason)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    ASSERT_TRUE(QDir().mkpath(backups.folder()));
    ASSERT_TRUE(testfiles::write(backups.folder() + QStringLiteral("/box"), "not a folder"));
    QString error;
    EXPECT_FALSE(backups.keep(QStringLiteral("box"), QStringLiteral("/var/tuxbox/boot/logo-fb"), "bytes", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Not a directory")) || error.contains(QStringLiteral("File exists")))
        << qPrintable(error);
    EXPECT_EQ(testfiles::read(backups.folder() + QStringLiteral("/box")), "not a folder");
}

// The summary of a whole-box backup says what was saved and, only when the
// box lacks any, which files it lacks: no heading over an empty list.
TEST(BoxSets, TheSummaryListsMissingFilesOnlyWhenThereAreAny)
{
    FakeServices shell;
    BoxSetReport report;
    report.box = QStringLiteral("127.0.0.1");
    report.set = QStringLiteral("/sets/127.0.0.1-1");
    report.reached = true;
    report.saved = QStringList{"logo-lcd", "logo-fb", "services.xml", "bouquets.xml", "services", "bouquets",
                               "lcars.dvb", "transponders.dvb2"};
    EXPECT_EQ(boxSetSummary(shell.transfers(), report).toStdString(),
              "Sicherung der Box 127.0.0.1 in \"/sets/127.0.0.1-1\":\n"
              "Gesichert: logo-lcd, logo-fb, services.xml, bouquets.xml, services, bouquets, lcars.dvb, "
              "transponders.dvb2");

    report.saved = QStringList{"logo-lcd"};
    report.missing = QStringList{"logo-fb", "lcars.dvb"};
    EXPECT_EQ(boxSetSummary(shell.transfers(), report).toStdString(),
              "Sicherung der Box 127.0.0.1 in \"/sets/127.0.0.1-1\":\nGesichert: logo-lcd\n"
              "Nicht auf der Box: logo-fb, lcars.dvb");
}

// Each version knows the path it was fetched from, exactly as the settings
// gave it: ".." and a relative folder stay, though both share a folder
// with the plain absolute path. Versions kept before that was recorded are
// named by their folder.
TEST(BackupStore, EachVersionKnowsTheExactPathItCameFrom)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    const QString dotted = QStringLiteral("/var/tuxbox/config/../boot/logo-lcd");
    const QString relative = QStringLiteral("var/tuxbox/boot/logo-fb");
    ASSERT_TRUE(backups.keep("box", dotted, "dotted", nullptr));
    ASSERT_TRUE(backups.keep("box", relative, "relative", nullptr));
    ASSERT_TRUE(backups.keep("box", "/" + relative, "absolute", nullptr));
    const QString older = backups.folderOf("box", "/var/tuxbox/config/zapit/services.xml");
    ASSERT_TRUE(QDir().mkpath(older));
    ASSERT_TRUE(testfiles::write(older + "/20200101-120000-000", "older"));

    EXPECT_EQ(backups.remotePaths("box"),
              (QStringList{"/var/tuxbox/boot/logo-fb", dotted, "/var/tuxbox/config/zapit/services.xml"}));
    const QList<BackupVersion> fb = backups.versions("box", relative);
    ASSERT_EQ(fb.size(), 2);
    EXPECT_EQ(fb.at(0).remotePath, "/" + relative);
    EXPECT_EQ(fb.at(1).remotePath, relative);
    EXPECT_EQ(backups.versions("box", dotted).first().remotePath, dotted);
    EXPECT_EQ(backups.versions("box", "/var/tuxbox/config/zapit/services.xml").first().remotePath, QString());

    // Removing a version takes its record with it.
    QString error;
    ASSERT_TRUE(BackupStore::remove(fb.at(1), &error)) << qPrintable(error);
    EXPECT_EQ(QDir(backups.folderOf("box", relative)).entryList(QDir::Files).size(), 2);
}

// Links under the backups are never followed: two links to ".." would make
// the listing endless.
TEST(BackupStore, LinksInTheBackupsFolderAreNeverFollowed)
{
    QTemporaryDir dir;
    const BackupStore backups(dir.path());
    ASSERT_TRUE(backups.keep("box", "/boot/logo-lcd", "logo", nullptr));
    const QString box = backups.folder() + "/box";
    ASSERT_TRUE(QFile::link("..", box + "/up"));
    ASSERT_TRUE(QFile::link("..", box + "/boot/up"));
    ASSERT_TRUE(QFile::link(box, backups.folder() + "/linked-box"));
    ASSERT_TRUE(QFile::link(backups.versions("box", "/boot/logo-lcd").first().path, box + "/boot/20300101-000000-000"));

    EXPECT_EQ(backups.boxes(), QStringList{"box"});
    EXPECT_EQ(backups.remotePaths("box"), QStringList{"/boot/logo-lcd"});
    EXPECT_EQ(backups.versions("box", "/boot/logo-lcd").size(), 1);
}
