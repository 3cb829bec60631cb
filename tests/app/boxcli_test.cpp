#include "base/catalogue.h"
#include "base/passwordscramble.h"
#include "box/boxfileset.h"
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/ftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Outcome = testprocess::Run;

Outcome marlune(const QString &program, const QStringList &arguments)
{
    return testprocess::run(program, testprocess::headless(arguments));
}

const struct { const char *name; const char *folder; } BoxFiles[] = {
    {"logo-lcd", "var/tuxbox/boot"},          {"logo-fb", "var/tuxbox/boot"},
    {"services.xml", "var/tuxbox/config/zapit"}, {"bouquets.xml", "var/tuxbox/config/zapit"},
    {"services", "var/tuxbox/config/enigma"},  {"bouquets", "var/tuxbox/config/enigma"},
    {"lcars.dvb", "var/tuxbox/config/lcars"},  {"transponders.dvb2", "var/tuxbox/config/lcars"},
};

QString folderOf(const QString &name)
{
    for (const auto &f : BoxFiles)
        if (name == QLatin1String(f.name))
            return QString::fromLatin1(f.folder);
    return {};
}

// The versions an upload kept in a folder, without their records of where
// they came from.
QStringList versionsIn(const QDir &folder)
{
    return folder.entryList(QDir::Files).filter(QRegularExpression("^\\d{8}-\\d{6}-\\d{3}$"));
}

QByteArray contentOf(const QString &name)
{
    return name.toLatin1() + QByteArray("\r\n\0\x1a\xff", 5) + name.toLatin1();
}

} // namespace

TEST(BoxCommandLine, UsageErrorsExitWithTwo)
{
    const QString program = QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune");
    for (const QStringList &arguments : {QStringList{"--backup-box", "--to"}, QStringList{"--backup-box", "extra"},
                                         QStringList{"--backup-box", "--to", "a", "b"}, QStringList{"--restore-box"},
                                         QStringList{"--restore-box", "a", "b"}}) {
        const Outcome run = marlune(program, arguments);
        EXPECT_EQ(run.exitCode, 2) << qPrintable(arguments.join(' '));
        EXPECT_TRUE(run.err.contains("Usage:")) << qPrintable(arguments.join(' '));
    }
}

// A copy of the program in a folder of its own, with a configuration file
// that leads to a server on port 21 of a loopback address, as to a box.
TEST(BoxCommandLine, BackupBoxSavesWhatTheBoxHoldsAndRestoreBoxSendsItBack)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the box's port 21 needs root";
    QTemporaryDir program;
    const QString copy = program.filePath("Marlune");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), copy));

    FtpServer::Options options;
    options.ownAddress = true;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    for (const auto &f : BoxFiles)
        ASSERT_TRUE(server.makeFolder(QString::fromLatin1(f.folder)));
    // English: the listing comes in the saved language.
    const QByteArray config = "[Marlune]\r\nIP=" + server.host().toLatin1() + "\r\nUserID=" + server.user().toLatin1()
        + "\r\nPW=" + Encrypt(server.password()).toLatin1()
        + "\r\nPath=/var/tuxbox/boot/\r\nPathSettings1=/var/tuxbox/config/zapit/\r\n"
          "PathSettings2=/var/tuxbox/config/enigma\r\nPathSettings3=/var/tuxbox/config/lcars/\r\n"
          "Datei1=\r\nDatei2=\r\nDatei3=\r\nDatei4=\r\nSprache=1000\r\n";
    ASSERT_TRUE(testfiles::write(program.filePath("marlune.cfg"), config));

    const QStringList present = {"logo-lcd", "logo-fb", "services.xml", "bouquets", "transponders.dvb2"};
    for (const QString &name : present)
        ASSERT_TRUE(server.place(folderOf(name) + u'/' + name, contentOf(name)));

    const Outcome backup = marlune(copy, {"--backup-box", "--to", program.filePath("sets")});
    EXPECT_EQ(backup.exitCode, 0) << backup;
    const QStringList sets = QDir(program.filePath("sets")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(sets.size(), 1);
    const QString set = program.filePath("sets/" + sets.first());
    // The five files and the set's list of itself.
    EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 6);
    for (const QString &name : present)
        EXPECT_EQ(testfiles::read(set + u'/' + name), contentOf(name)) << qPrintable(name);
    EXPECT_TRUE(backup.out.contains(catalogueText(10715, 1000).replace("%1", present.join(", "))))
        << qPrintable(backup.out);
    EXPECT_TRUE(backup.out.contains(catalogueText(10716, 1000).replace("%1", "bouquets.xml, services, lcars.dvb")))
        << qPrintable(backup.out);
    // Nothing written into the configuration.
    EXPECT_EQ(testfiles::read(program.filePath("marlune.cfg")), config);

    // The box's services.xml changes; the set brings it back and keeps the
    // changed one as a backup in the program's working-files place.
    ASSERT_TRUE(server.place("var/tuxbox/config/zapit/services.xml", "changed"));
    const Outcome restore = marlune(copy, {"--restore-box", set});
    EXPECT_EQ(restore.exitCode, 0) << restore;
    EXPECT_EQ(testfiles::read(server.file("var/tuxbox/config/zapit/services.xml")), contentOf("services.xml"));
    const QDir kept(program.filePath("backups/" + server.host() + "/var/tuxbox/config/zapit/services.xml"));
    ASSERT_EQ(versionsIn(kept).size(), 1);
    EXPECT_EQ(testfiles::read(kept.filePath(versionsIn(kept).first())), "changed");
    EXPECT_EQ(server.log().filter(QRegularExpression("^STOR ")).size(), 1) << "only the changed file is sent";

    // A box that cannot be reached: exit 1.
    server.stop();
    EXPECT_EQ(marlune(copy, {"--backup-box", "--to", program.filePath("sets")}).exitCode, 1);
    EXPECT_EQ(marlune(copy, {"--restore-box", set}).exitCode, 1);
}

// An installed copy run by an ordinary user: its program folder takes
// nothing; the configuration comes from the user's folder, and the backups,
// the sets and the working copy of a restore go to the user's data folder.
TEST(BoxCommandLine, AnInstalledCopyKeepsItsFilesInTheUsersFolders)
{
    if (geteuid() != 0 || !QFileInfo::exists("/usr/sbin/runuser"))
        GTEST_SKIP() << "runs the program as nobody; needs root and runuser";
    QTemporaryDir base;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(base.path(), open);
    ASSERT_TRUE(QDir(base.path()).mkpath("program"));
    ASSERT_TRUE(QDir(base.path()).mkpath("home/.config/Marlune"));
    ASSERT_TRUE(QDir(base.path()).mkpath("set"));
    const QString copy = base.filePath("program/Marlune");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), copy));

    FtpServer::Options options;
    options.ownAddress = true;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.makeFolder("var/tuxbox/boot"));
    ASSERT_TRUE(server.place("var/tuxbox/boot/logo-lcd", "old"));
    ASSERT_TRUE(testfiles::write(base.filePath("set/logo-lcd"), "restored"));
    ASSERT_TRUE(testfiles::write(base.filePath("home/.config/Marlune/marlune.cfg"),
                                 "[Marlune]\r\nIP=" + server.host().toLatin1() + "\r\nUserID="
                                     + server.user().toLatin1() + "\r\nPW=" + Encrypt(server.password()).toLatin1()
                                     + "\r\nPath=/var/tuxbox/boot/\r\n"));
    ASSERT_EQ(testprocess::run("chown", {{"-R", "nobody", base.filePath("home")}}).exitCode, 0);

    const auto asNobody = [&](const QStringList &arguments) {
        return marlune("/usr/sbin/runuser", QStringList{"-u", "nobody", "--", "env", "HOME=" + base.filePath("home"),
                                                        "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", copy}
                                                + arguments);
    };
    // A set made by hand, without the list a whole set carries.
    const Outcome restore = asNobody({"--restore-box", base.filePath("set"), "--allow-incomplete"});
    EXPECT_EQ(restore.exitCode, 0) << restore;
    EXPECT_EQ(testfiles::read(server.file("var/tuxbox/boot/logo-lcd")), "restored");
    const QDir kept(base.filePath("home/.local/share/Marlune/backups/" + server.host() + "/var/tuxbox/boot/logo-lcd"));
    ASSERT_EQ(versionsIn(kept).size(), 1);
    EXPECT_EQ(testfiles::read(kept.filePath(versionsIn(kept).first())), "old");

    const Outcome backup = asNobody({"--backup-box"});
    EXPECT_EQ(backup.exitCode, 0) << backup;
    const QDir sets(base.filePath("home/.local/share/Marlune/box-backups/" + server.host()));
    EXPECT_EQ(sets.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QDir(base.filePath("program")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Marlune"});
}

// Killed at any moment, --backup-box leaves whole sets only: a set either
// has every file its list names, as saved, or does not exist. A restore of
// a set that is not whole sends nothing.
TEST(BoxCommandLine, ABackupKilledAtAnyMomentLeavesAWholeSetOrNone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the box's port 21 needs root";
    QTemporaryDir program;
    const QString copy = program.filePath("Marlune");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), copy));
    FtpServer::Options options;
    options.ownAddress = true;
    options.bytesPerSecond = 16 * 1024; // about a second for the eight files
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    for (const auto &f : BoxFiles) {
        ASSERT_TRUE(server.makeFolder(QString::fromLatin1(f.folder)));
        ASSERT_TRUE(server.place(QString::fromLatin1(f.folder) + u'/' + f.name, contentOf(f.name).repeated(200)));
    }
    ASSERT_TRUE(testfiles::write(program.filePath("marlune.cfg"),
                                 "[Marlune]\r\nIP=" + server.host().toLatin1() + "\r\nUserID=" + server.user().toLatin1()
                                     + "\r\nPW=" + Encrypt(server.password()).toLatin1()
                                     + "\r\nPath=/var/tuxbox/boot/\r\nPathSettings1=/var/tuxbox/config/zapit/\r\n"
                                       "PathSettings2=/var/tuxbox/config/enigma/\r\n"
                                       "PathSettings3=/var/tuxbox/config/lcars/\r\n"));
    const QString sets = program.filePath("sets");
    QRandomGenerator random(32);
    for (int trial = 0; trial < 10; ++trial) {
        testprocess::Running run(copy, testprocess::headless({"--backup-box", "--to", sets}));
        ASSERT_TRUE(run.started());
        run.hasEnded(int(random.bounded(1500)));
        run.kill();
    }
    // One more run to its end, so that at least one set exists.
    EXPECT_EQ(marlune(copy, {"--backup-box", "--to", sets}).exitCode, 0);
    const QStringList made = QDir(sets).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(made.isEmpty());
    for (const QString &name : made) {
        const QString set = sets + u'/' + name;
        EXPECT_EQ(boxSetProblems(set), QStringList()) << qPrintable(name);
        EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 9) << qPrintable(name);
    }

    // A set that lost a file sends nothing, unless told to.
    const QString set = sets + u'/' + made.first();
    ASSERT_TRUE(QFile::remove(set + "/services.xml"));
    const Outcome refused = marlune(copy, {"--restore-box", set});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_TRUE(refused.err.contains("services.xml")) << refused;
    EXPECT_TRUE(refused.err.contains("--allow-incomplete")) << refused;
    EXPECT_TRUE(server.log().filter(QRegularExpression("^STOR ")).isEmpty());
    const Outcome sent = marlune(copy, {"--restore-box", set, "--allow-incomplete"});
    EXPECT_EQ(sent.exitCode, 0) << sent;
}
