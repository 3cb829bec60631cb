#include "base/catalogue.h"
#include "base/passwordscramble.h"
#include "support/processrun.h"
#include "support/testfiles.h"
#include "support/ftpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    EXPECT_EQ(QDir(set).entryList(QDir::Files).size(), 5);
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
    ASSERT_EQ(kept.entryList(QDir::Files).size(), 1);
    EXPECT_EQ(testfiles::read(kept.filePath(kept.entryList(QDir::Files).first())), "changed");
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
    const Outcome restore = asNobody({"--restore-box", base.filePath("set")});
    EXPECT_EQ(restore.exitCode, 0) << restore;
    EXPECT_EQ(testfiles::read(server.file("var/tuxbox/boot/logo-lcd")), "restored");
    const QDir kept(base.filePath("home/.local/share/Marlune/backups/" + server.host() + "/var/tuxbox/boot/logo-lcd"));
    ASSERT_EQ(kept.entryList(QDir::Files).size(), 1);
    EXPECT_EQ(testfiles::read(kept.filePath(kept.entryList(QDir::Files).first())), "old");

    const Outcome backup = asNobody({"--backup-box"});
    EXPECT_EQ(backup.exitCode, 0) << backup;
    const QDir sets(base.filePath("home/.local/share/Marlune/box-backups/" + server.host()));
    EXPECT_EQ(sets.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QDir(base.filePath("program")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Marlune"});
}
