// --download, --upload, --box, --list-boxes, --passive and --active against
// a loopback server on port 21 of an address of its own, as a box would be.
#include "base/passwordscramble.h"
#include "support/ftpserver.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

using Outcome = testprocess::Run;

const struct { const char *name; const char *folder; } Files[] = {
    {"logo-lcd", "var/tuxbox/boot"},          {"logo-fb", "var/tuxbox/boot"},
    {"services.xml", "var/tuxbox/config/zapit"}, {"bouquets.xml", "var/tuxbox/config/zapit"},
    {"services", "var/tuxbox/config/enigma"},  {"bouquets", "var/tuxbox/config/enigma"},
    {"lcars.dvb", "var/tuxbox/config/lcars"},  {"transponders.dvb2", "var/tuxbox/config/lcars"},
};

const char Folders[] = "\r\nPath=/var/tuxbox/boot/\r\nPathSettings1=/var/tuxbox/config/zapit/\r\n"
                       "PathSettings2=/var/tuxbox/config/enigma\r\nPathSettings3=/var/tuxbox/config/lcars/\r\n";

// Bytes each box file may hold: the LCD logo 7680 bytes of 0x00 and 0xFF,
// every other file anything, line ends and control bytes included.
QByteArray contentOf(const QString &name, char variant)
{
    if (name == QLatin1String("logo-lcd")) {
        QByteArray logo(7680, '\0');
        for (int i = variant; i < logo.size(); i += 7)
            logo[i] = char(0xff);
        return logo;
    }
    return name.toLatin1() + variant + QByteArray("\r\n\0\x1a\xff", 5) + name.toLatin1();
}

// A copy of the program in a folder of its own, its configuration leading
// to the server; the server holds every box file.
class BoxTransferCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the box's port 21 needs root";
        copy = program.filePath("Marlune");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), copy));
    }

    void startServer(FtpServer::Options options = {})
    {
        options.ownAddress = true;
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->start()) << qPrintable(server->errorString());
        for (const auto &f : Files) {
            ASSERT_TRUE(server->makeFolder(QString::fromLatin1(f.folder)));
            ASSERT_TRUE(server->place(boxPath(f.name), contentOf(f.name, 'a')));
        }
    }

    // The current box at address, in passive mode or not.
    void configure(const QString &address, bool passive = false)
    {
        ASSERT_TRUE(testfiles::write(program.filePath("marlune.cfg"),
                                     "[Marlune]\r\nIP=" + address.toLatin1() + "\r\nUserID=" + server->user().toLatin1()
                                         + "\r\nPW=" + Encrypt(server->password()).toLatin1() + Folders
                                         + "Datei1=\r\nDatei2=\r\nDatei3=\r\nDatei4=\r\nSprache=1000\r\n"));
        ASSERT_TRUE(testfiles::write(program.filePath("marlune.state"), passive ? "ftp.passive=1\n" : "ftp.passive=0\n"));
    }

    static QString boxPath(const QString &name)
    {
        for (const auto &f : Files)
            if (name == QLatin1String(f.name))
                return QString::fromLatin1(f.folder) + u'/' + name;
        return {};
    }
    QByteArray onBox(const QString &name) const { return testfiles::read(server->file(boxPath(name))); }
    QStringList stores() const { return server->log().filter(QRegularExpression("^STOR ")); }

    Outcome marlune(const QStringList &arguments) const
    {
        testprocess::Options options = testprocess::headless(arguments);
        options.workingFolder = program.path();
        return testprocess::run(copy, options);
    }

    QTemporaryDir program;
    QString copy;
    std::unique_ptr<FtpServer> server;
};

} // namespace

TEST_F(BoxTransferCommandLine, EveryBoxFileDownloadsAndUploadsByteForByte)
{
    startServer();
    configure(server->host());
    for (const auto &f : Files) {
        const QString name = QString::fromLatin1(f.name);
        SCOPED_TRACE(f.name);
        // LOCAL defaults to the box file's name in the current folder.
        const Outcome fetched = marlune({"--download", name});
        EXPECT_EQ(fetched.exitCode, 0) << fetched;
        EXPECT_EQ(testfiles::read(program.filePath(name)), contentOf(name, 'a'));

        const QString local = program.filePath("changed-" + name);
        ASSERT_TRUE(testfiles::write(local, contentOf(name, 'b')));
        // logo-fb: not box-ready, sent only with --force.
        const QStringList force = name == QLatin1String("logo-fb") ? QStringList{"--force"} : QStringList{};
        const Outcome sent = marlune(QStringList{"--upload", local, name} + force);
        EXPECT_EQ(sent.exitCode, 0) << sent;
        EXPECT_EQ(onBox(name), contentOf(name, 'b'));
        // Sent under a temporary name, read back, renamed; the old file kept.
        const QString part = '.' + name + ".part";
        EXPECT_TRUE(server->log().contains("STOR " + part)) << qPrintable(server->log().join('\n'));
        EXPECT_TRUE(server->log().contains("RETR " + part));
        EXPECT_FALSE(QFileInfo::exists(server->file(QString::fromLatin1(f.folder) + u'/' + part)));
        const QDir kept(program.filePath("backups/" + server->host() + '/' + boxPath(name)));
        const QStringList versions = kept.entryList(QDir::Files).filter(QRegularExpression("^\\d{8}-\\d{6}-\\d{3}$"));
        ASSERT_EQ(versions.size(), 1);
        EXPECT_EQ(testfiles::read(kept.filePath(versions.first())), contentOf(name, 'a'));

        // The box has it already: nothing is sent.
        const qsizetype before = stores().size();
        const Outcome again = marlune(QStringList{"--upload", local, name} + force);
        EXPECT_EQ(again.exitCode, 0) << again;
        EXPECT_EQ(stores().size(), before);
    }
    // --quiet: nothing on success.
    const Outcome quiet = marlune({"--quiet", "--upload", program.filePath("logo-lcd"), "logo-lcd"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet;
    EXPECT_EQ(quiet.err, QString());
    EXPECT_EQ(onBox("logo-lcd"), contentOf("logo-lcd", 'a'));
}

TEST_F(BoxTransferCommandLine, UploadsAreCheckedAsTheWindowChecksThem)
{
    startServer();
    configure(server->host());
    // A boot logo that is no box-ready MPEG-1 file: refused without --force.
    ASSERT_TRUE(testfiles::write(program.filePath("not-a-logo"), "not a boot logo"));
    const Outcome refused = marlune({"--upload", program.filePath("not-a-logo"), "logo-fb"});
    EXPECT_EQ(refused.exitCode, 1) << refused;
    EXPECT_TRUE(refused.err.contains("--force")) << refused;
    // An LCD logo that is neither RAW nor a picture.
    const Outcome garbled = marlune({"--upload", program.filePath("not-a-logo"), "logo-lcd"});
    EXPECT_EQ(garbled.exitCode, 1) << garbled;
    EXPECT_TRUE(stores().isEmpty());
    EXPECT_EQ(onBox("logo-fb"), contentOf("logo-fb", 'a'));

    // A box file the box lacks is fetched as a failure with the window's reason.
    ASSERT_TRUE(QFile::remove(server->file(boxPath("services"))));
    const Outcome missing = marlune({"--download", "services", program.filePath("services")});
    EXPECT_EQ(missing.exitCode, 1) << missing;
    EXPECT_FALSE(QFileInfo::exists(program.filePath("services")));
    EXPECT_FALSE(missing.err.isEmpty());
}

// A 24-bit Windows bitmap of 120 x 64 black pixels.
QByteArray blackBitmap()
{
    const int width = 120, height = 64, pixelBytes = width * height * 3;
    QByteArray bmp(54 + pixelBytes, '\0');
    const auto put = [&](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = char(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, quint32(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixelBytes, 4);
    return bmp;
}

// The transfers and the informative commands load none of the picture
// libraries (Qt Gui and its chain), nor the window's; only a picture sent
// as the LCD logo opens them, from the module beside the program.
TEST_F(BoxTransferCommandLine, OnlyAPictureLoadsTheGuiLibraries)
{
    startServer();
    configure(server->host());
    ASSERT_TRUE(QFile::link(QStringLiteral(MARLUNE_PROGRAM_DIR "/modules"), program.filePath("modules")));
    ASSERT_TRUE(testfiles::write(program.filePath("raw"), contentOf("logo-lcd", 'b')));
    ASSERT_TRUE(testfiles::write(program.filePath("black.bmp"), blackBitmap()));
    const struct { QStringList arguments; bool gui; } cases[] = {
        {{"--version"}, false},
        {{"--help"}, false},
        {{"--list-boxes"}, false},
        {{"--download", "logo-fb", program.filePath("fetched")}, false},
        {{"--upload", program.filePath("raw"), "logo-lcd"}, false},
        {{"--upload", program.filePath("black.bmp"), "logo-lcd"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(u' ')));
        testprocess::Options options = testprocess::headless(c.arguments);
        options.workingFolder = program.path();
        options.set.emplace_back("LD_DEBUG", "libs");
        const Outcome run = testprocess::run(copy, options);
        EXPECT_EQ(run.exitCode, 0) << run;
        const QString loaded = run.err.toLower();
        ASSERT_TRUE(loaded.contains("libqt6core")) << run;
        EXPECT_EQ(loaded.contains("libqt6gui"), c.gui);
        EXPECT_FALSE(loaded.contains("libqt6widgets"));
        EXPECT_FALSE(loaded.contains("freeimage"));
    }
    EXPECT_EQ(testfiles::read(program.filePath("fetched")), contentOf("logo-fb", 'a'));
    EXPECT_EQ(onBox("logo-lcd"), QByteArray(7680, '\0'));
}

TEST_F(BoxTransferCommandLine, StandardInputAndOutputRoundTripThroughAPipe)
{
    startServer();
    configure(server->host());
    const Outcome piped = testprocess::run(
        "/bin/sh", testprocess::headless({"-c", QStringLiteral("'%1' --download services.xml - | '%1' --upload - bouquets.xml")
                                                   .arg(copy)}));
    EXPECT_EQ(piped.exitCode, 0) << piped;
    EXPECT_EQ(onBox("bouquets.xml"), contentOf("services.xml", 'a'));
    // Nothing but the data on standard output.
    const Outcome out = testprocess::run(
        "/bin/sh", testprocess::headless({"-c", QStringLiteral("'%1' --download logo-lcd - > '%2'")
                                                   .arg(copy, program.filePath("out"))}));
    EXPECT_EQ(out.exitCode, 0) << out;
    EXPECT_EQ(testfiles::read(program.filePath("out")), contentOf("logo-lcd", 'a'));
}

// A download that does not arrive whole, to a file or to standard output:
// the file keeps what it held, nothing is left beside it, and nothing
// reaches standard output.
TEST_F(BoxTransferCommandLine, DownloadCutShortReplacesNothing)
{
    const struct { const char *fault; FtpServer::Options options; } faults[] = {
        {"the box hangs up at every RETR", [] { FtpServer::Options o; o.dropOnce = "*RETR"; return o; }()},
        {"the box sends less than it announced", [] { FtpServer::Options o; o.claimOffset = 5000; return o; }()},
    };
    for (const auto &f : faults) {
        SCOPED_TRACE(f.fault);
        startServer(f.options);
        configure(server->host());
        QTemporaryDir target;
        const QString local = target.filePath("logo-fb");
        ASSERT_TRUE(testfiles::write(local, "the logo that was here"));
        const Outcome toFile = marlune({"--download", "logo-fb", local});
        EXPECT_EQ(toFile.exitCode, 1) << toFile;
        EXPECT_EQ(testfiles::read(local), QByteArray("the logo that was here"));
        EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"logo-fb"});
        const Outcome toOutput = marlune({"--download", "logo-fb", "-"});
        EXPECT_EQ(toOutput.exitCode, 1) << toOutput;
        EXPECT_TRUE(toOutput.out.isEmpty()) << toOutput;
        server.reset();
    }
}

// A firewall on the PC: the box cannot open data connections to it.
TEST_F(BoxTransferCommandLine, PassiveModeSavedOrAskedForReachesABoxBehindAFirewall)
{
    FtpServer::Options options;
    options.refuseActive = true;
    startServer(options);

    configure(server->host(), false);
    const Outcome active = marlune({"--download", "logo-lcd"});
    EXPECT_EQ(active.exitCode, 1) << active;
    EXPECT_FALSE(active.err.isEmpty());
    EXPECT_EQ(marlune({"--passive", "--download", "logo-lcd"}).exitCode, 0);
    EXPECT_EQ(marlune({"--backup-box", "--to", program.filePath("sets"), "--passive"}).exitCode, 0);

    configure(server->host(), true);
    const Outcome saved = marlune({"--download", "bouquets"});
    EXPECT_EQ(saved.exitCode, 0) << saved;
    EXPECT_EQ(testfiles::read(program.filePath("bouquets")), contentOf("bouquets", 'a'));
    EXPECT_EQ(marlune({"--backup-box", "--to", program.filePath("sets")}).exitCode, 0);
    EXPECT_EQ(marlune({"--active", "--backup-box", "--to", program.filePath("sets")}).exitCode, 1);
}

TEST_F(BoxTransferCommandLine, BoxPicksASavedBoxAndListBoxesShowsThemWithoutPasswords)
{
    startServer();
    // The current box leads nowhere; "Kitchen" is the server, with its
    // channel lists in other folders.
    configure(FtpServer::freshLoopbackAddress());
    ASSERT_TRUE(server->makeFolder("kitchen"));
    ASSERT_TRUE(server->place("kitchen/services", "the kitchen's services"));
    ASSERT_TRUE(testfiles::write(program.filePath("marlune.boxes"),
                                 "current\tDBOX2\nbox\tKitchen\t" + server->host().toLatin1() + '\t'
                                     + server->user().toLatin1() + '\t' + Encrypt(server->password()).toLatin1()
                                     + "\t/var/tuxbox/boot/\t/var/tuxbox/config/zapit/\t/kitchen/\t/x/\t1\n"));
    const Outcome fetched = marlune({"--box", "Kitchen", "--download", "services", program.filePath("k")});
    EXPECT_EQ(fetched.exitCode, 0) << fetched;
    EXPECT_EQ(testfiles::read(program.filePath("k")), "the kitchen's services");

    const Outcome listed = marlune({"--list-boxes"});
    EXPECT_EQ(listed.exitCode, 0) << listed;
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed;
    EXPECT_TRUE(lines[0].startsWith("DBOX2\t")) << listed;
    EXPECT_EQ(lines[1], "Kitchen\t" + server->host() + "\tpassive\t/var/tuxbox/boot/\t/var/tuxbox/config/zapit/\t/kitchen/\t/x/");
    EXPECT_FALSE(listed.out.contains(server->password()));

    const Outcome unknown = marlune({"--box", "Garage", "--download", "services"});
    EXPECT_EQ(unknown.exitCode, 2) << unknown;
    // Nothing written into the configuration.
    EXPECT_TRUE(testfiles::read(program.filePath("marlune.boxes")).startsWith("current\tDBOX2\n"));
}

// Ctrl+C in the middle of a slow upload: the box keeps its old file, and no
// temporary file stays on the box.
TEST_F(BoxTransferCommandLine, InterruptedUploadLeavesTheBoxsFileAndNoPart)
{
    FtpServer::Options options;
    options.bytesPerSecond = 32 * 1024;
    startServer(options);
    configure(server->host());
    const QByteArray large = QByteArray("channel list\n").repeated(40000); // about 16 s on this line
    ASSERT_TRUE(testfiles::write(program.filePath("large"), large));
    testprocess::Options run = testprocess::headless({"--upload", program.filePath("large"), "services.xml"});
    testprocess::Running upload(copy, run);
    ASSERT_TRUE(upload.started());
    for (int i = 0; i < 200 && stores().isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_FALSE(stores().isEmpty()) << qPrintable(server->log().join('\n'));
    QThread::msleep(500);
    // A transfer from a script loads none of the window's libraries.
    const QByteArray maps = testfiles::read(QStringLiteral("/proc/%1/maps").arg(upload.processId()));
    EXPECT_FALSE(maps.isEmpty());
    EXPECT_FALSE(maps.contains("libQt6Widgets")) << maps.constData();
    EXPECT_FALSE(maps.toLower().contains("freeimage")) << maps.constData();
    ASSERT_EQ(::kill(pid_t(upload.processId()), SIGINT), 0);
    const Outcome ended = upload.finish();
    EXPECT_EQ(ended.exitCode, 1) << ended;
    EXPECT_EQ(onBox("services.xml"), contentOf("services.xml", 'a'));
    EXPECT_EQ(QDir(server->file("var/tuxbox/config/zapit")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"bouquets.xml", "services.xml"}));
}

TEST(BoxTransferUsage, WrongUsageExitsWithTwoBeforeContactingAnything)
{
    const QString program = QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune");
    for (const QStringList &arguments :
         {QStringList{"--download"}, QStringList{"--download", "logo-tv"}, QStringList{"--download", "a", "b", "c"},
          QStringList{"--upload", "x"}, QStringList{"--upload", "x", "services.xm"}, QStringList{"--box"},
          QStringList{"--passive"}, QStringList{"--quiet", "--box", "x"},
          QStringList{"--passive", "--active", "--download", "logo-fb"},
          QStringList{"--lcd", "a", "b", "--passive"}, QStringList{"--list-boxes", "x"}}) {
        const Outcome run = testprocess::run(program, testprocess::headless(arguments));
        EXPECT_EQ(run.exitCode, 2) << qPrintable(arguments.join(' ')) << run;
        EXPECT_FALSE(run.err.isEmpty()) << qPrintable(arguments.join(' '));
    }
}
