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
#include "box/channellisttransfers.h"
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

} // namespace

TEST(InstalledSession, EveryJobWorksForAnOrdinaryUserAndTheInstalledTreeStaysAsItWas)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        GTEST_SKIP() << "cmake is not installed";

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Others may enter, as /usr: the prefix is root's, the home the user's.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString prefix = temp.filePath("prefix");
    const Outcome install = run(cmake, {"--install", MARLUNE_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install;
    const QString programDir = prefix + "/lib/marlune";
    ASSERT_TRUE(QFileInfo::exists(programDir + u'/' + ProgramPlaces::installMarker()));
    const QStringList before = hashedListing(prefix);
    ASSERT_GT(before.size(), 10);

    // The user's home, with a picture, a logo to upload and the channel lists.
    const QString home = temp.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home + "/lists"));
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, 128));
    ASSERT_TRUE(photo.save(home + "/photo.jpg", "JPEG", 90));
    ASSERT_TRUE(testfiles::write(home + "/own.m1v", awkwardBytes(13)));

    FtpServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    for (const auto &f : Folders)
        ASSERT_TRUE(server.makeFolder(QString::fromLatin1(f.folder)));
    ASSERT_TRUE(server.place(folderOf(ConnectionField::Path) + "/logo-fb", awkwardBytes(12)));
    const auto remotePath = [](const ChannelListTransfer &row) {
        return folderOf(row.directory) + u'/' + QString::fromLatin1(row.remoteName);
    };
    for (int command = 15; command <= 26; ++command) {
        const ChannelListTransfer &row = *channelListRow(command);
        const QString local = home + "/lists/" + QString::number(command);
        if (row.download)
            ASSERT_TRUE(server.place(remotePath(row), awkwardBytes(command)));
        else
            ASSERT_TRUE(testfiles::write(local, awkwardBytes(command)));
    }
    ASSERT_TRUE(chownTree(home));

    const QString configDir = home + "/.config/Marlune";
    LcdLogo drawn;
    for (int i = 0; i < 64; ++i)
        drawn.setPixel(i, i, true);

    const bool session = testfiles::runUnprivileged([&] {
        // As the desktop starts it: its own name, the user's folders.
        QCoreApplication::setApplicationName(QStringLiteral("Marlune"));
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        const QString runtime = home + "/.run";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

        ScriptedPrompter prompts;
        QList<qint64> started;
        QString startedProgram;
        MainWindowSetup setup;
        setup.programDir = programDir;
        setup.prompter = &prompts;
        setup.makePasswordStore = [] { return std::make_unique<InFilePasswordStore>(); };
        setup.startDetached = [&](const QString &program) {
            startedProgram = program;
            qint64 pid = 0;
            const bool ok = QProcess::startDetached(program, {}, QString(), &pid);
            started << pid;
            return ok;
        };
        auto form = std::make_unique<MainWindow>(setup);
        form->startUp();
        // A first start: the language chooser.
        LanguageDialog *chooser = languageDialog(*form);
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return false;
        chooser->languageList()->setCurrentIndex(1);
        chooser->close();
        QApplication::processEvents();

        ConnectionSettings &settings = form->connectionSettings();
        settings.setIP(server.host());
        form->ftp()->setPort(server.port());
        settings.setUserID(server.user());
        settings.setPW(server.password());
        for (const auto &f : Folders)
            settings.setField(f.field, u'/' + QString::fromLatin1(f.folder) + u'/');

        // The logo buttons.
        command(*form, 12)->click();
        EXPECT_EQ(testfiles::read(bootLogoPage(*form)->currentLogo()), awkwardBytes(12));
        EXPECT_TRUE(bootLogoPage(*form)->currentLogo().startsWith(home + "/.local/share/Marlune/"));
        bootLogoPage(*form)->showInPreview(home + "/own.m1v");
        prompts.answer(true); // not a boot logo the box can show: sent on Yes
        command(*form, 13)->click();
        lcdPage(*form)->logo() = drawn;
        command(*form, 10)->click();
        lcdPage(*form)->logo().clear();
        command(*form, 9)->click();
        EXPECT_TRUE(lcdPage(*form)->logo() == drawn);

        // The channel-list buttons, each with a file in the home folder.
        for (int command = 15; command <= 26; ++command) {
            prompts.answer(home + "/lists/" + QString::number(command));
            ::command(*form, command)->click();
        }

        // A picture becomes a boot logo, saved into the home folder.
        form->openByContent(home + "/photo.jpg");
        prompts.answer(home + "/boot.m1v");
        command(*form, 14)->click();

        // The LCD logo as RAW and as bitmap.
        prompts.answer(home + "/lcd.raw");
        command(*form, 4)->click();
        prompts.answer(home + "/lcd.bmp");
        command(*form, 5)->click();

        // The recent list: the picture, then the RAW logo opened again from it.
        form->openByContent(home + "/lcd.raw");
        EXPECT_EQ(form->recentFiles().slot(1), home + "/lcd.raw");
        EXPECT_EQ(form->recentFiles().slot(2), home + "/photo.jpg");
        lcdPage(*form)->logo().clear();
        recentFileAction(*form, 1)->trigger();
        EXPECT_TRUE(lcdPage(*form)->logo() == drawn);

        // Tessel from the Extras menu: it starts and keeps running.
        menuAction(*form, "Tessel")->trigger();
        EXPECT_EQ(startedProgram, programDir + "/Tessel");
        if (started.size() == 1 && started[0] > 0) {
            QTest::qWait(1500);
            EXPECT_EQ(::kill(pid_t(started[0]), 0), 0) << "Tessel ended at once";
            ::kill(pid_t(started[0]), SIGTERM);
        } else {
            ADD_FAILURE() << "Tessel did not start";
        }

        // Nothing failed on the way.
        for (const auto &p : prompts.prompts())
            if (p.kind == ScriptedPrompter::Kind::Message)
                EXPECT_NE(p.icon, PromptIcon::Error) << qPrintable(p.text);
        menuAction(*form, "Beenden")->trigger();
        form.reset();
        return !::testing::Test::HasFailure();
    });
    ASSERT_TRUE(session);

    // What reached the box and what reached the home folder, byte for byte.
    EXPECT_EQ(testfiles::read(server.file(folderOf(ConnectionField::Path) + "/logo-fb")), awkwardBytes(13));
    EXPECT_EQ(testfiles::read(server.file(folderOf(ConnectionField::Path) + "/logo-lcd")), drawn.toRaw());
    for (int command = 15; command <= 26; ++command) {
        SCOPED_TRACE(command);
        const ChannelListTransfer &row = *channelListRow(command);
        const QByteArray local = testfiles::read(home + "/lists/" + QString::number(command));
        EXPECT_EQ(local, awkwardBytes(command));
        if (!row.download)
            EXPECT_EQ(testfiles::read(server.file(remotePath(row))), local);
    }
    const QByteArray bootLogo = testfiles::read(home + "/boot.m1v");
    EXPECT_TRUE(bootLogo.startsWith(QByteArray::fromHex("000001b32d0240"))) << "an MPEG-1 stream of 720 x 576";
    EXPECT_GT(bootLogo.size(), 2000);
    EXPECT_EQ(testfiles::read(home + "/lcd.raw"), drawn.toRaw());
    EXPECT_EQ(QImage(home + "/lcd.bmp").size(), QSize(120, 64));

    // The configuration in the user's folder, readable by the user alone.
    const QByteArray config = testfiles::read(configDir + "/marlune.cfg");
    EXPECT_TRUE(config.contains("\r\nSprache=1000\r\n")) << config.constData();
    EXPECT_TRUE(config.contains("\r\nDatei1=" + (home + "/lcd.raw").toUtf8() + "\r\n"));
    EXPECT_EQ(QFileInfo(configDir + "/marlune.cfg").permissions() & 0x0077, QFileDevice::Permissions());

    EXPECT_EQ(hashedListing(prefix), before);
}
