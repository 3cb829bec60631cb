// A whole session of an installed copy: installed into a temporary prefix,
// run by a user who may not write there, against a box on loopback. The
// installed tree must come out of it byte for byte as it went in.
#include "app/mainwindow.h"
#include "app/languagedialog.h"
#include "bootlogo/bootlogopage.h"
#include "base/infilepasswordstore.h"
#include "base/programplaces.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdpage.h"
#include "support/mainwindowparts.h"
#include "support/processrun.h"
#include "support/scriptedprompter.h"
#include "support/boxfolders.h"
#include "support/testfiles.h"
#include "box/ftpclient.h"
#include "base/connectionsettings.h"
#include "support/ftpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Every entry below root with its type, mode, size and content hash.
QStringList hashedListing(const QString &root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        lstat(QFile::encodeName(path).constData(), &st);
        QByteArray hash;
        if (S_ISREG(st.st_mode))
            hash = QCryptographicHash::hash(testfiles::read(path), QCryptographicHash::Sha256).toHex();
        else if (S_ISLNK(st.st_mode))
            hash = QFile::encodeName(QFile::symLinkTarget(path));
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(path.mid(root.size()))
                     .arg(st.st_mode, 0, 8)
                     .arg(st.st_size)
                     .arg(st.st_mtim.tv_sec)
                     .arg(QString::fromLatin1(hash));
    }
    lines.sort();
    return lines;
}

// Every byte a careless line-end conversion or text mode would touch.
QByteArray awkwardBytes(int salt)
{
    QByteArray bytes("\r\n\n\r\r\nA\x1a", 8);
    bytes += QByteArray(2, '\0') + "\xff\xfe\r" + QByteArray::number(salt) + "\n";
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

using testbox::Folders;
using testbox::folderOf;

bool chownTree(const QString &root)
{
    bool ok = ::chown(QFile::encodeName(root).constData(), Nobody, Nobody) == 0 || geteuid() != 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = (::lchown(QFile::encodeName(it.next()).constData(), Nobody, Nobody) == 0 || geteuid() != 0) && ok;
    return ok;
}

using Outcome = testprocess::Run;

Outcome run(const QString &program, const QStringList &arguments)
{
    testprocess::Options options;
    options.arguments = arguments;
    options.mergeOutput = true;
    options.timeoutMs = 300000;
    return testprocess::run(program, options);
}

// The twelve channel-list buttons as the user sees them (German, the
// language chosen at the first start) and the box file each one moves.
struct ListButton
{
    int command;
    const char *caption;
    bool download;
    const char *boxFile;
};

const ListButton ListButtons[] = {
    {15, "services.xml Download", true, "var/tuxbox/config/zapit/services.xml"},
    {16, "bouquets.xml Download", true, "var/tuxbox/config/zapit/bouquets.xml"},
    {17, "services.xml Upload", false, "var/tuxbox/config/zapit/services.xml"},
    {18, "bouquets.xml Upload", false, "var/tuxbox/config/zapit/bouquets.xml"},
    {19, "services Download", true, "var/tuxbox/config/enigma/services"},
    {20, "bouquets Download", true, "var/tuxbox/config/enigma/bouquets"},
    {21, "services Upload", false, "var/tuxbox/config/enigma/services"},
    {22, "bouquets Upload", false, "var/tuxbox/config/enigma/bouquets"},
    {23, "lcars.dvb Download", true, "var/tuxbox/config/lcars/lcars.dvb"},
    {24, "transponders Download", true, "var/tuxbox/config/lcars/transponders.dvb2"},
    {25, "lcars.dvb Upload", false, "var/tuxbox/config/lcars/lcars.dvb"},
    {26, "transponders Upload", false, "var/tuxbox/config/lcars/transponders.dvb2"},
};

const char BootFolder[] = "var/tuxbox/boot";

// An installed copy (root's, read-only to the user) and the home of an
// ordinary user, with a box on loopback; every test is one session of the
// window in that home, and the installed tree must come out of it byte for
// byte as it went in.
class InstalledSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        if (cmake.isEmpty())
            GTEST_SKIP() << "cmake is not installed";
        ASSERT_TRUE(m_temp.isValid());
        // Others may enter, as /usr: the prefix is root's, the home the user's.
        QFile::setPermissions(m_temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                 | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        m_prefix = m_temp.filePath("prefix");
        const Outcome install = run(cmake, {"--install", MARLUNE_BINARY_DIR, "--prefix", m_prefix});
        ASSERT_EQ(install.exitCode, 0) << install;
        m_programDir = m_prefix + "/lib/marlune";
        ASSERT_TRUE(QFileInfo::exists(m_programDir + u'/' + ProgramPlaces::installMarker()));
        m_installed = hashedListing(m_prefix);
        ASSERT_GT(m_installed.size(), 10);

        m_home = m_temp.filePath("home");
        ASSERT_TRUE(QDir().mkpath(m_home + "/lists"));
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        for (const auto &f : Folders)
            ASSERT_TRUE(m_server.makeFolder(QString::fromLatin1(f.folder)));
    }

    void TearDown() override
    {
        if (!m_prefix.isEmpty() && !m_installed.isEmpty()) {
            EXPECT_EQ(hashedListing(m_prefix), m_installed) << "the installed tree changed";
        }
    }

    QString home() const { return m_home; }
    QString programDir() const { return m_programDir; }
    QString configDir() const { return m_home + "/.config/Marlune"; }
    FtpServer &server() { return m_server; }

    // Starts the window as the desktop would, for the user nobody in the
    // home folder: the first start's language chooser gets German, the
    // connection settings name the box on loopback. Then work runs and the
    // window is closed by "Beenden". True when nothing failed, no message
    // reported an error and the session ended.
    bool session(const std::function<void(MainWindow &, ScriptedPrompter &)> &work)
    {
        if (!chownTree(m_home))
            return false;
        return testfiles::runUnprivileged([&] {
            QCoreApplication::setApplicationName(QStringLiteral("Marlune"));
            qputenv("HOME", m_home.toUtf8());
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("XDG_DATA_HOME");
            const QString runtime = m_home + "/.run";
            QDir().mkpath(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

            ScriptedPrompter prompts;
            MainWindowSetup setup;
            setup.programDir = m_programDir;
            setup.prompter = &prompts;
            setup.makePasswordStore = [] { return std::make_unique<InFilePasswordStore>(); };
            setup.startDetached = m_startDetached;
            auto form = std::make_unique<MainWindow>(setup);
            form->startUp();
            LanguageDialog *chooser = languageDialog(*form);
            EXPECT_NE(chooser, nullptr) << "a first start asks for the language";
            if (!chooser)
                return false;
            chooser->languageList()->setCurrentIndex(1);
            chooser->close();
            QApplication::processEvents();

            ConnectionSettings &settings = form->connectionSettings();
            settings.setIP(m_server.host());
            form->ftp()->setPort(m_server.port());
            settings.setUserID(m_server.user());
            settings.setPW(m_server.password());
            for (const auto &f : Folders)
                settings.setField(f.field, u'/' + QString::fromLatin1(f.folder) + u'/');

            work(*form, prompts);

            for (const auto &p : prompts.prompts()) {
                if (p.kind == ScriptedPrompter::Kind::Message) {
                    EXPECT_NE(p.icon, PromptIcon::Error) << qPrintable(p.text);
                }
            }
            menuAction(*form, "Beenden")->trigger();
            form.reset();
            return !::testing::Test::HasFailure();
        });
    }

    std::function<bool(const QString &)> m_startDetached = [](const QString &) { return false; };

private:
    QTemporaryDir m_temp;
    QString m_prefix;
    QString m_programDir;
    QStringList m_installed;
    QString m_home;
    FtpServer m_server;
};

} // namespace

TEST_F(InstalledSession, LogosGoToTheBoxAndComeBackByteForByte)
{
    const QString boot = QString::fromLatin1(BootFolder);
    ASSERT_TRUE(server().place(boot + "/logo-fb", awkwardBytes(12)));
    ASSERT_TRUE(testfiles::write(home() + "/own.m1v", awkwardBytes(13)));
    LcdLogo drawn;
    for (int i = 0; i < 64; ++i)
        drawn.setPixel(i, i, true);

    ASSERT_TRUE(session([&](MainWindow &form, ScriptedPrompter &prompts) {
        command(form, 12)->click();   // logo-fb download
        EXPECT_EQ(testfiles::read(bootLogoPage(form)->currentLogo()), awkwardBytes(12));
        EXPECT_TRUE(bootLogoPage(form)->currentLogo().startsWith(home() + "/.local/share/Marlune/"))
            << "working files go to the user's data folder";
        bootLogoPage(form)->showInPreview(home() + "/own.m1v");
        prompts.answer(true);   // not a boot logo the box can show: sent on Yes
        command(form, 13)->click();
        lcdPage(form)->logo() = drawn;
        command(form, 10)->click();   // logo-lcd upload
        lcdPage(form)->logo().clear();
        command(form, 9)->click();    // and download
        EXPECT_TRUE(lcdPage(form)->logo() == drawn);
    }));

    EXPECT_EQ(testfiles::read(server().file(boot + "/logo-fb")), awkwardBytes(13));
    EXPECT_EQ(testfiles::read(server().file(boot + "/logo-lcd")), drawn.toRaw());
}

TEST_F(InstalledSession, EachChannelListButtonMovesItsBoxFileByteForByte)
{
    for (const ListButton &b : ListButtons) {
        if (b.download)
            ASSERT_TRUE(server().place(QString::fromLatin1(b.boxFile), awkwardBytes(b.command)));
        else
            ASSERT_TRUE(testfiles::write(home() + "/lists/" + QString::number(b.command), awkwardBytes(b.command)));
    }

    ASSERT_TRUE(session([&](MainWindow &form, ScriptedPrompter &prompts) {
        for (const ListButton &b : ListButtons) {
            QPushButton *button = command(form, b.command);
            ASSERT_NE(button, nullptr) << b.command;
            EXPECT_EQ(button->text().remove(u'&'), QString::fromUtf8(b.caption));
            prompts.answer(home() + "/lists/" + QString::number(b.command));
            button->click();
        }
    }));

    for (const ListButton &b : ListButtons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(testfiles::read(home() + "/lists/" + QString::number(b.command)), awkwardBytes(b.command));
        if (!b.download) {
            EXPECT_EQ(testfiles::read(server().file(QString::fromLatin1(b.boxFile))), awkwardBytes(b.command));
        }
    }
}

TEST_F(InstalledSession, SavedFilesGoToTheHomeFolderAndTheSettingsStayPrivate)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, 128));
    ASSERT_TRUE(photo.save(home() + "/photo.jpg", "JPEG", 90));
    LcdLogo drawn;
    for (int i = 0; i < 64; ++i)
        drawn.setPixel(119 - i, i, true);

    ASSERT_TRUE(session([&](MainWindow &form, ScriptedPrompter &prompts) {
        // A picture becomes a boot logo, saved into the home folder.
        form.openByContent(home() + "/photo.jpg");
        prompts.answer(home() + "/boot.m1v");
        command(form, 14)->click();

        // The LCD logo as RAW and as bitmap.
        lcdPage(form)->logo() = drawn;
        prompts.answer(home() + "/lcd.raw");
        command(form, 4)->click();
        prompts.answer(home() + "/lcd.bmp");
        command(form, 5)->click();

        // The recent list: the picture, then the RAW logo opened again from it.
        form.openByContent(home() + "/lcd.raw");
        EXPECT_EQ(form.recentFiles().slot(1), home() + "/lcd.raw");
        EXPECT_EQ(form.recentFiles().slot(2), home() + "/photo.jpg");
        lcdPage(form)->logo().clear();
        recentFileAction(form, 1)->trigger();
        EXPECT_TRUE(lcdPage(form)->logo() == drawn);
    }));

    const QByteArray bootLogo = testfiles::read(home() + "/boot.m1v");
    EXPECT_TRUE(bootLogo.startsWith(QByteArray::fromHex("000001b32d0240"))) << "an MPEG-1 stream of 720 x 576";
    EXPECT_GT(bootLogo.size(), 2000);
    EXPECT_EQ(testfiles::read(home() + "/lcd.raw"), drawn.toRaw());
    EXPECT_EQ(QImage(home() + "/lcd.bmp").size(), QSize(120, 64));

    // The configuration in the user's folder, readable by the user alone.
    const QByteArray config = testfiles::read(configDir() + "/marlune.cfg");
    EXPECT_TRUE(config.contains("\r\nSprache=1000\r\n")) << config.constData();
    EXPECT_TRUE(config.contains("\r\nDatei1=" + (home() + "/lcd.raw").toUtf8() + "\r\n"));
    EXPECT_EQ(QFileInfo(configDir() + "/marlune.cfg").permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(InstalledSession, TesselStartsFromTheExtrasMenuAndKeepsRunning)
{
    QString startedProgram;
    QList<qint64> started;
    m_startDetached = [&](const QString &program) {
        startedProgram = program;
        qint64 pid = 0;
        const bool ok = QProcess::startDetached(program, {}, QString(), &pid);
        started << pid;
        return ok;
    };
    ASSERT_TRUE(session([&](MainWindow &form, ScriptedPrompter &) {
        menuAction(form, "Tessel")->trigger();
        EXPECT_EQ(startedProgram, programDir() + "/Tessel");
        if (started.size() == 1 && started[0] > 0) {
            QTest::qWait(1500);
            EXPECT_EQ(::kill(pid_t(started[0]), 0), 0) << "Tessel ended at once";
            ::kill(pid_t(started[0]), SIGTERM);
        } else {
            ADD_FAILURE() << "Tessel did not start";
        }
    }));
}
