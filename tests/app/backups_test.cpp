#include "mainwindowfixture.h"
#include "support/boxfolders.h"

#include "app/backupswindow.h"

#include "lcd/lcdlogo.h"
#include "box/backupstore.h"
#include "box/boxfileset.h"
#include "box/ftpclient.h"
#include "base/connectionsettings.h"
#include "box/uploadbackup.h"
#include "support/ftpserver.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTreeWidget>
#include <QPushButton>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

using Kind = ScriptedPrompter::Kind;

using testbox::Folders;
using testbox::folderOf;

// Bytes a text-mode transfer would spoil, different for each salt.
QByteArray boxBytes(const QByteArray &salt, int size = 600)
{
    QByteArray bytes = salt + QByteArray("\r\n\x00\x1a\xff\n", 6);
    while (bytes.size() < size)
        bytes += char(bytes.size() * 7 + salt.size());
    return bytes;
}

LcdLogo stripes()
{
    LcdLogo logo;
    for (int y = 0; y < 64; y += 2)
        logo.fillRect(QRect(0, y, 120, 1), true);
    return logo;
}

// An upload button and what it sends; the text it shows when it arrived.
struct Upload
{
    int command;
    const char *remoteName;
    ConnectionField field;
    int successText;
};

const Upload LcdUpload{10, "logo-lcd", ConnectionField::Path, 10062};
const Upload BootLogoUpload{13, "logo-fb", ConnectionField::Path, 10088};
const Upload ServicesUpload{17, "services.xml", ConnectionField::PathSettings1, 10093};
const Upload TranspondersUpload{26, "transponders.dvb2", ConnectionField::PathSettings3, 10107};

} // namespace

class BackupsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        writeConfig();
        start();
        ASSERT_NE(form->ftp(), nullptr);
        form->ftp()->setTimeouts(quickTimeouts(2));
    }

    void serve(const QString &dropOnce = {})
    {
        FtpServer::Options options;
        options.dropOnce = dropOnce;
        serve(options);
    }
    void serve(const FtpServer::Options &options)
    {
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->start()) << qPrintable(server->errorString());
        ConnectionSettings &settings = form->connectionSettings();
        settings.setIP(server->host());
        form->ftp()->setPort(server->port());
        settings.setUserID(server->user());
        settings.setPW(server->password());
        for (const auto &f : Folders) {
            ASSERT_TRUE(server->makeFolder(QString::fromLatin1(f.folder)));
            settings.setField(f.field, u'/' + QString::fromLatin1(f.folder) + u'/');
        }
    }

    QString remotePath(const Upload &u) const { return u'/' + folderOf(u.field) + u'/' + QLatin1String(u.remoteName); }
    QString boxFile(const Upload &u) const
    {
        return server->file(folderOf(u.field) + u'/' + QLatin1String(u.remoteName));
    }
    bool putOnBox(const Upload &u, const QByteArray &bytes) const
    {
        return server->place(folderOf(u.field) + u'/' + QLatin1String(u.remoteName), bytes);
    }

    QList<BackupVersion> versions(const Upload &u) const
    {
        return BackupStore(dir.path()).versions(server->host(), remotePath(u));
    }

    // Readies what the button sends and returns those bytes.
    QByteArray prepare(const Upload &u, const QByteArray &salt)
    {
        switch (u.command) {
        case 10:
            lcdPage(*form)->logo() = stripes();
            return stripes().toRaw();
        case 13: {
            // Not box-ready: the upload asks first, and is answered Yes.
            const QByteArray bytes = boxBytes(salt);
            testfiles::write(path("own.m1v"), bytes);
            bootLogoPage(*form)->showInPreview(path("own.m1v"));
            prompts.answer(true);
            return bytes;
        }
        default: {
            const QByteArray bytes = boxBytes(salt);
            testfiles::write(path("upload"), bytes);
            prompts.answer(path("upload"));
            return bytes;
        }
        }
    }

    // The questions and messages since the last call, the boot logo's
    // box-ready question left out.
    std::vector<std::pair<Kind, QString>> takePrompts()
    {
        std::vector<std::pair<Kind, QString>> seen;
        for (const auto &p : prompts.prompts())
            if ((p.kind == Kind::Message || p.kind == Kind::Question) && !p.text.startsWith(text(10578).left(20)))
                seen.emplace_back(p.kind, p.text);
        prompts.clear();
        return seen;
    }

    QString text(int id, const QString &a1 = {}, const QString &a2 = {}) const
    {
        QString t = MainWindowFixture::text(id);
        if (!a1.isNull())
            t.replace("%1", a1);
        if (!a2.isNull())
            t.replace("%2", a2);
        return t;
    }

    int stores() const { return int(server->log().filter(QRegularExpression("^STOR ")).size()); }

    std::unique_ptr<FtpServer> server;
};

TEST_F(BackupsTest, AnUploadKeepsTheBoxsPreviousFileByteForByte)
{
    serve();
    for (const Upload &u : {LcdUpload, BootLogoUpload, ServicesUpload, TranspondersUpload}) {
        SCOPED_TRACE(u.remoteName);
        const QByteArray previous = boxBytes("previous " + QByteArray(u.remoteName));
        ASSERT_TRUE(putOnBox(u, previous));
        const int connectionsBefore = server->connections();
        const QByteArray sent = prepare(u, "new");
        command(*form, u.command)->click();

        EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(u.successText)}}));
        EXPECT_EQ(testfiles::read(boxFile(u)), sent);
        const QList<BackupVersion> kept = versions(u);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(testfiles::read(kept.first().path), previous);
        EXPECT_EQ(kept.first().size, previous.size());
        // Fetched over the upload's own connection.
        EXPECT_EQ(server->connections(), connectionsBefore + 1);
    }
    // The backups lie in the working-files place, under the box's address.
    EXPECT_TRUE(QFileInfo(path("backups/" + server->host() + "/var/tuxbox/boot/logo-fb")).isDir());
}

TEST_F(BackupsTest, TheIdenticalFileIsNotSentAgain)
{
    serve();
    for (const Upload &u : {LcdUpload, ServicesUpload}) {
        SCOPED_TRACE(u.remoteName);
        const QByteArray bytes = prepare(u, "same");
        ASSERT_TRUE(putOnBox(u, bytes));
        command(*form, u.command)->click();
        EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{
                                     {Kind::Message, text(10702, QLatin1String(u.remoteName))}}));
        EXPECT_TRUE(versions(u).isEmpty());
    }
    EXPECT_EQ(stores(), 0);
}

TEST_F(BackupsTest, ABoxWithoutTheFileTakesTheUploadWithoutABackup)
{
    serve();
    // logo-fb is missing in a folder that exists; the Lcars folder is gone.
    ASSERT_TRUE(QDir(server->file(folderOf(ConnectionField::PathSettings3))).removeRecursively());
    ASSERT_TRUE(server->makeFolder(folderOf(ConnectionField::PathSettings3)));
    for (const Upload &u : {BootLogoUpload, TranspondersUpload}) {
        SCOPED_TRACE(u.remoteName);
        const QByteArray sent = prepare(u, "first");
        command(*form, u.command)->click();
        EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(u.successText)}}));
        EXPECT_EQ(testfiles::read(boxFile(u)), sent);
        EXPECT_TRUE(versions(u).isEmpty());
    }
}

// The box's file cannot be fetched (the server hangs up at every RETR, as
// one that drops the connection during the backup fetch): the user is asked;
// No sends nothing and the box keeps its file; Yes sends it.
TEST_F(BackupsTest, AFetchThatFailsAsksAndNoSendsNothing)
{
    serve(QStringLiteral("*RETR"));
    const QByteArray previous = boxBytes("previous");
    ASSERT_TRUE(putOnBox(ServicesUpload, previous));

    prepare(ServicesUpload, "new"); // no Yes queued: answered No
    command(*form, 17)->click();
    const auto seen = takePrompts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, Kind::Question);
    EXPECT_TRUE(seen[0].second.startsWith(text(10700, "services.xml").section("%2", 0, 0)))
        << qPrintable(seen[0].second);
    EXPECT_EQ(stores(), 0);
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), previous);
    EXPECT_TRUE(versions(ServicesUpload).isEmpty());
    EXPECT_FALSE(form->ftp()->isConnected());
    EXPECT_FALSE(form->isBusy());

    // Yes sends it; but this box sends nothing back, so the upload cannot
    // be read back and the box keeps its file.
    prepare(ServicesUpload, "new");
    prompts.answer(true);
    command(*form, 17)->click();
    EXPECT_EQ(stores(), 1);
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), previous);
    const auto told = takePrompts();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back().second.startsWith(text(10579, "services.xml").section(u'\n', 0, 0)))
        << qPrintable(told.back().second);
}

// A backup that cannot be kept - the folder cannot be made, or the disk
// takes no more - asks as well; No sends nothing.
TEST_F(BackupsTest, ABackupFolderThatTakesNothingAsks)
{
    serve();
    const QByteArray previous = boxBytes("previous", 4000);
    ASSERT_TRUE(putOnBox(ServicesUpload, previous));
    struct Case
    {
        const char *name;
        std::function<void()> block, unblock;
    };
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const Case cases[] = {
        {"a file where the folder should be", [&] { testfiles::write(path("backups"), "x"); },
         [&] { QFile::remove(path("backups")); }},
        {"a full disk (file size limit)",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             small.rlim_cur = 1000;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(ServicesUpload, "new");
        c.block();
        command(*form, 17)->click();
        c.unblock();
        const auto seen = takePrompts();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, Kind::Question);
        const QString head = text(10701, "services.xml").section("%2", 0, 0);
        EXPECT_TRUE(seen[0].second.startsWith(head)) << qPrintable(seen[0].second);
        EXPECT_GT(seen[0].second.size(), text(10701, "services.xml", "").size()) << "no reason given";
        EXPECT_EQ(stores(), 0);
        EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), previous);
    }
    EXPECT_TRUE(versions(ServicesUpload).isEmpty());
}

// A kept version goes back through the upload itself: the file it replaces
// becomes a version too, and the box holds the restored bytes. Restoring the
// oldest of a full history works although keeping the replaced file drops it.
TEST_F(BackupsTest, ARestoreSendsTheVersionBackAndKeepsWhatItReplaces)
{
    serve();
    const BoxFile &services = *findBoxFile("services.xml");
    const BackupStore backups(dir.path());
    const QString remote = remotePath(ServicesUpload);
    for (int n = 0; n < BackupStore::KeptVersions; ++n)
        ASSERT_TRUE(backups.keep(server->host(), remote, boxBytes("version " + QByteArray::number(n)), nullptr));
    const QByteArray current = boxBytes("current");
    ASSERT_TRUE(putOnBox(ServicesUpload, current));

    const BackupVersion oldest = versions(ServicesUpload).last();
    EXPECT_EQ(restoreBackup(form->transferContext(), services, oldest.path, remote), UploadResult::Arrived);
    EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10093)}}));
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), boxBytes("version 0"));
    const QList<BackupVersion> after = versions(ServicesUpload);
    ASSERT_EQ(after.size(), BackupStore::KeptVersions);
    EXPECT_EQ(testfiles::read(after.first().path), current);
    EXPECT_FALSE(QFileInfo::exists(oldest.path));
    EXPECT_FALSE(QFileInfo::exists(path("ftp-restore")));

    // And back again: the file replaced a moment ago returns.
    EXPECT_EQ(restoreBackup(form->transferContext(), services, after.first().path), UploadResult::Arrived);
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), current);
    EXPECT_EQ(testfiles::read(versions(ServicesUpload).first().path), boxBytes("version 0"));
}

// Five of the eight files on the box: five saved, three listed as missing;
// the set sent back restores each file with a backup of what it replaces.
TEST_F(BackupsTest, AWholeBoxBackupSavesWhatTheBoxHoldsAndRestoresIt)
{
    serve();
    const QStringList present = {"logo-lcd", "logo-fb", "services.xml", "bouquets", "transponders.dvb2"};
    for (const QString &name : present) {
        const BoxFile &file = *findBoxFile(name);
        ASSERT_TRUE(server->place(folderOf(file.directory) + u'/' + name, boxBytes(name.toLatin1())));
    }
    const BoxSetReport report = backUpBoxSet(form->transferContext(), path("sets"));
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.saved, present);
    EXPECT_EQ(report.missing, (QStringList{"bouquets.xml", "services", "lcars.dvb"}));
    EXPECT_TRUE(report.failed.isEmpty());
    EXPECT_TRUE(report.set.startsWith(path("sets/")));
    EXPECT_EQ(QDir(report.set).entryList(QDir::Files, QDir::Name),
              (QStringList{"bouquets", "logo-fb", "logo-lcd", "manifest.json", "services.xml", "transponders.dvb2"}));
    for (const QString &name : present)
        EXPECT_EQ(testfiles::read(report.set + u'/' + name), boxBytes(name.toLatin1())) << qPrintable(name);
    EXPECT_TRUE(takePrompts().empty());

    // The box changes; the set puts it back.
    const Upload services = ServicesUpload;
    ASSERT_TRUE(putOnBox(services, "changed"));
    const BoxSetRestore restored = restoreBoxSet(form->transferContext(), report.set);
    EXPECT_TRUE(restored.problems.isEmpty()) << qPrintable(restored.problems.join('\n'));
    const auto &results = restored.results;
    ASSERT_EQ(results.size(), 5u);
    for (const auto &[name, result] : results)
        EXPECT_EQ(result, name == "services.xml" ? UploadResult::Arrived : UploadResult::AlreadyThere)
            << qPrintable(name);
    EXPECT_EQ(testfiles::read(boxFile(services)), boxBytes("services.xml"));
    ASSERT_EQ(versions(services).size(), 1);
    EXPECT_EQ(testfiles::read(versions(services).first().path), "changed");
}

// The window of the Extras menu over versions made beforehand: listing
// newest first with a picture of the LCD logo, Restore through the upload,
// Save as, Delete and Open folder; then the whole-box backup of the menu.
TEST_F(BackupsTest, TheBackupsWindowRestoresSavesAndDeletesVersions)
{
    QList<QUrl> opened;
    openUrl = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    form.reset();
    start();
    serve();
    const BackupStore backups(dir.path());
    const QString lcd = remotePath(LcdUpload);
    const QByteArray older = stripes().toRaw();
    const QByteArray newer = LcdLogo().toRaw();
    ASSERT_TRUE(backups.keep(server->host(), lcd, older, nullptr));
    ASSERT_TRUE(backups.keep(server->host(), lcd, newer, nullptr));
    ASSERT_TRUE(backups.keep(server->host(), remotePath(ServicesUpload), "<services/>", nullptr));
    const QByteArray current = boxBytes("current", LcdLogo::RawSize);
    ASSERT_TRUE(putOnBox(LcdUpload, current));

    menuAction(*form, "Sicherungen")->trigger();
    auto *window = form->findChild<BackupsWindow *>("frmBackups");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->boxes()->currentText(), server->host());
    ASSERT_EQ(window->files()->count(), 2);
    EXPECT_EQ(window->files()->item(0)->text(), lcd);
    EXPECT_EQ(window->files()->currentRow(), 0);
    ASSERT_EQ(window->versions()->topLevelItemCount(), 2);
    // Plain digits as everywhere in the window, not the system's grouping
    // ("7,680" in an English system under a German window).
    EXPECT_EQ(window->versions()->topLevelItem(0)->text(1), QStringLiteral("7680"));
    EXPECT_FALSE(window->preview()->pixmap().isNull());

    // The older one, the striped logo, goes back to the box.
    window->versions()->setCurrentItem(window->versions()->topLevelItem(1));
    const QImage shown = window->preview()->pixmap().toImage();
    EXPECT_NE(shown.pixel(0, 0), shown.pixel(0, shown.height() - 1)) << "stripes on a white logo";
    // Every pixel of the logo a square of whole screen pixels, none blurred.
    const int block = shown.width() / LcdLogo::Width;
    ASSERT_GE(block, 1);
    EXPECT_EQ(shown.size(), QSize(LcdLogo::Width, LcdLogo::Height) * block);
    const QImage logo = stripes().toImage().convertToFormat(shown.format());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), logo.pixel(x / block, y / block)) << x << "," << y;
    // While it runs, the window paints but offers nothing to click.
    bool probed = false, buttonsOff = false;
    QTimer::singleShot(0, window, [&] {
        probed = true;
        buttonsOff = form->isBusy() && !window->restoreButton()->isEnabled() && !window->deleteButton()->isEnabled()
            && !window->versions()->isEnabled();
    });
    window->restoreButton()->click();
    EXPECT_TRUE(probed);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10062)}}));
    EXPECT_EQ(testfiles::read(boxFile(LcdUpload)), older);
    ASSERT_EQ(window->versions()->topLevelItemCount(), 3);
    EXPECT_EQ(testfiles::read(versions(LcdUpload).first().path), current);
    EXPECT_TRUE(window->restoreButton()->isEnabled());

    // Save as: the chosen version, whole.
    window->versions()->setCurrentItem(window->versions()->topLevelItem(0));
    prompts.answer(path("saved-logo"));
    window->saveAsButton()->click();
    EXPECT_EQ(testfiles::read(path("saved-logo")), current);

    // Delete asks first; No keeps it.
    const QString chosen = versions(LcdUpload).first().path;
    window->deleteButton()->click();
    EXPECT_TRUE(QFileInfo::exists(chosen));
    prompts.answer(true);
    window->deleteButton()->click();
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_EQ(window->versions()->topLevelItemCount(), 2);
    const auto seen = takePrompts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, Kind::Question);

    window->openFolderButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(backups.folderOf(server->host(), lcd))});
    window->close();

    menuAction(*form, "Box_sichern")->trigger();
    const auto summary = takePrompts();
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(summary[0].second.contains(text(10715, "logo-lcd"))) << qPrintable(summary[0].second);
    const QDir sets(path("box-backups/" + server->host()));
    ASSERT_EQ(sets.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(testfiles::read(sets.filePath(sets.entryList(QDir::Dirs | QDir::NoDotAndDotDot).first() + "/logo-lcd")),
              older);
}

// Whatever size the box claims for its files, a whole-box set holds every
// file whole, and a SIZE answered 550 does not make files "not on the box".
TEST_F(BackupsTest, AWholeBoxSetHoldsEveryFileWholeWhateverSizeTheBoxClaims)
{
    struct Case { const char *what; FtpServer::SizeReply size; qint64 sizeOffset; };
    const Case cases[] = {{"SIZE 100 short", FtpServer::SizeReply::True, -100},
                          {"SIZE answered 550", FtpServer::SizeReply::Missing, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.sizeReply = c.size;
        options.sizeOffset = c.sizeOffset;
        serve(options);
        QStringList all;
        for (const BoxFile &file : boxFiles()) {
            const QString name = QString::fromLatin1(file.name);
            all << name;
            ASSERT_TRUE(server->place(folderOf(file.directory) + u'/' + name, boxBytes(name.toLatin1(), 700)));
        }
        const BoxSetReport report = backUpBoxSet(form->transferContext(), path(QStringLiteral("sets-") + c.what));
        EXPECT_EQ(report.saved, all);
        EXPECT_TRUE(report.missing.isEmpty()) << qPrintable(report.missing.join(' '));
        for (const QString &name : all)
            EXPECT_EQ(testfiles::read(report.set + u'/' + name), boxBytes(name.toLatin1(), 700)) << qPrintable(name);
    }
}

// A set is made under a name no set has and takes its dated name only with
// its list of itself, written last; a restore sends nothing from a set that
// is not whole (a file gone or changed, no list) unless told to, and then
// each file goes to exactly the path it was fetched from.
TEST_F(BackupsTest, AWholeBoxSetKnowsWhetherItIsWhole)
{
    serve();
    for (const Upload &u : {LcdUpload, ServicesUpload, TranspondersUpload})
        ASSERT_TRUE(putOnBox(u, boxBytes(u.remoteName)));
    const QString sets = path("sets");
    const BoxSetReport report = backUpBoxSet(form->transferContext(), sets);
    ASSERT_TRUE(report.complete());
    EXPECT_EQ(QDir(sets).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(report.set).fileName()});
    EXPECT_TRUE(boxSetProblems(report.set).isEmpty()) << qPrintable(boxSetProblems(report.set).join('\n'));

    // A set without its list is one from before, or one cut short.
    const QString unlisted = path("unlisted");
    ASSERT_TRUE(QDir().mkpath(unlisted));
    ASSERT_TRUE(QFile::copy(report.set + "/logo-lcd", unlisted + "/logo-lcd"));
    const QString services = report.set + "/services.xml";
    const QByteArray saved = testfiles::read(services);
    struct Case { const char *what; std::function<void()> spoil; QString set; };
    const Case cases[] = {
        {"a file gone", [&] { QFile::remove(services); }, report.set},
        {"a file changed", [&] { testfiles::write(services, "changed"); }, report.set},
        {"no list", [] {}, unlisted},
    };
    const QByteArray onBox = "the box's own";
    for (const Upload &u : {LcdUpload, ServicesUpload, TranspondersUpload})
        ASSERT_TRUE(putOnBox(u, onBox));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        const BoxSetRestore refused = restoreBoxSet(form->transferContext(), c.set);
        EXPECT_FALSE(refused.problems.isEmpty());
        EXPECT_TRUE(refused.results.empty());
        EXPECT_EQ(stores(), 0);
        QFile::remove(services);
        ASSERT_TRUE(testfiles::write(services, saved));
    }

    // Told to, it sends what it holds; the box's folders have moved in the
    // settings meanwhile, and each file still goes where it came from.
    ASSERT_TRUE(testfiles::write(services, "changed"));
    ConnectionSettings &settings = form->connectionSettings();
    settings.setField(ConnectionField::Path, "/elsewhere/");
    settings.setField(ConnectionField::PathSettings3, "/elsewhere/");
    const BoxSetRestore sent = restoreBoxSet(form->transferContext(), report.set, true);
    EXPECT_EQ(sent.results.size(), 3u);
    EXPECT_EQ(testfiles::read(boxFile(LcdUpload)), boxBytes(LcdUpload.remoteName));
    EXPECT_EQ(testfiles::read(boxFile(TranspondersUpload)), boxBytes(TranspondersUpload.remoteName));
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), "changed");
}

// Right after a whole-box backup the Backups window lists its files, each
// under the path it came from, and Restore sends one of them back there.
TEST_F(BackupsTest, TheBackupsWindowListsTheFilesOfWholeBoxSets)
{
    serve();
    ASSERT_TRUE(putOnBox(LcdUpload, stripes().toRaw()));
    ASSERT_TRUE(putOnBox(ServicesUpload, "<services/>"));
    menuAction(*form, "Box_sichern")->trigger();
    ASSERT_EQ(takePrompts().size(), 1u);
    ASSERT_TRUE(putOnBox(LcdUpload, LcdLogo().toRaw()));

    menuAction(*form, "Sicherungen")->trigger();
    auto *window = form->findChild<BackupsWindow *>("frmBackups");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->findChild<QLabel *>("lblEmpty")->isVisibleTo(window));
    EXPECT_EQ(window->boxes()->currentText(), server->host());
    ASSERT_EQ(window->files()->count(), 2);
    EXPECT_EQ(window->files()->item(0)->text(), remotePath(LcdUpload));
    EXPECT_EQ(window->files()->item(1)->text(), remotePath(ServicesUpload));
    ASSERT_EQ(window->versions()->topLevelItemCount(), 1);
    EXPECT_TRUE(window->versions()->topLevelItem(0)->text(0).endsWith(text(10780, "").trimmed()))
        << qPrintable(window->versions()->topLevelItem(0)->text(0));
    EXPECT_FALSE(window->deleteButton()->isEnabled());
    window->restoreButton()->click();
    EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10062)}}));
    EXPECT_EQ(testfiles::read(boxFile(LcdUpload)), stripes().toRaw());
    window->close();
}

// A version goes back to exactly the path it was fetched from: a folder
// that holds "..", and a relative one, are kept as given.
TEST_F(BackupsTest, ARestoreGoesExactlyWhereTheFileCameFrom)
{
    serve();
    ASSERT_TRUE(server->makeFolder("var/tuxbox/config"));
    ConnectionSettings &settings = form->connectionSettings();
    for (const QString &folder : {QStringLiteral("/var/tuxbox/config/../boot/"), QStringLiteral("var/tuxbox/boot/")}) {
        SCOPED_TRACE(qPrintable(folder));
        settings.setField(ConnectionField::Path, folder);
        const QByteArray previous = boxBytes("previous", LcdLogo::RawSize);
        ASSERT_TRUE(putOnBox(LcdUpload, previous));
        prepare(LcdUpload, "new");
        command(*form, LcdUpload.command)->click();
        ASSERT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10062)}}));
        const QString remote = folder + "logo-lcd";
        const QList<BackupVersion> kept = BackupStore(dir.path()).versions(server->host(), remote);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.first().remotePath, remote);
        EXPECT_EQ(BackupStore(dir.path()).remotePaths(server->host()), QStringList{remote});

        menuAction(*form, "Sicherungen")->trigger();
        auto *window = form->findChild<BackupsWindow *>("frmBackups");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->files()->currentItem()->text(), remote);
        window->restoreButton()->click();
        EXPECT_EQ(takePrompts(), (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10062)}}));
        EXPECT_EQ(testfiles::read(boxFile(LcdUpload)), previous);
        EXPECT_EQ(server->log().filter(QRegularExpression("^STOR ")).size(), 2);
        EXPECT_FALSE(QFileInfo::exists(server->file("var/tuxbox/config/_")));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(dir.filePath("backups")).removeRecursively();
        server->stop();
        serve();
        ASSERT_TRUE(server->makeFolder("var/tuxbox/config"));
    }
}

// A box that stops answering, or trickles, is asked once: the files left of
// a whole-box backup or restore are not tried, each waiting out the same
// time.
TEST_F(BackupsTest, AWholeBoxRunEndsWhereTheBoxStopsAnswering)
{
    FtpServer::Options options;
    options.trickleBytesPerSecond = 2; // five seconds for each file
    serve(options);
    FtpClient::Timeouts timeouts = quickTimeouts(2);
    timeouts.deadlineFloorSeconds = 1;
    form->ftp()->setTimeouts(timeouts);
    for (const BoxFile &file : boxFiles())
        ASSERT_TRUE(server->place(folderOf(file.directory) + u'/' + QLatin1String(file.name), "ten bytes!"));
    const BoxSetReport report = backUpBoxSet(form->transferContext(), path("sets"));
    EXPECT_TRUE(report.saved.isEmpty());
    EXPECT_EQ(report.failed.size(), boxFiles().size());
    EXPECT_EQ(server->log().filter(QRegularExpression("^RETR ")).size(), 1);
    ASSERT_FALSE(report.failed.isEmpty());
    EXPECT_FALSE(form->ftp()->errorString().isEmpty());
    EXPECT_EQ(int(form->ftp()->failureCause()), int(FailureCause::TooSlow));

    // A set sent to a box that is gone: one connection attempt, one message.
    const QString set = path("set");
    ASSERT_TRUE(QDir().mkpath(set));
    for (const BoxFile &file : boxFiles())
        ASSERT_TRUE(testfiles::write(set + u'/' + QLatin1String(file.name), boxBytes(file.name)));
    server->stop();
    const BoxSetRestore restore = restoreBoxSet(form->transferContext(), set, true);
    EXPECT_EQ(restore.results.size(), 1u);
    EXPECT_EQ(takePrompts().size(), 1u);
}

// A restore that fails says why: the box's reason, or why the version could
// not be read.
TEST_F(BackupsTest, AFailedRestoreGivesItsReason)
{
    FtpServer::Options options;
    options.freeBytes = 100;
    serve(options);
    ASSERT_TRUE(putOnBox(ServicesUpload, "current"));
    const BoxFile &services = *findBoxFile("services.xml");
    ASSERT_TRUE(testfiles::write(path("version"), boxBytes("version", 4000)));
    EXPECT_EQ(restoreBackup(form->transferContext(), services, path("version"), remotePath(ServicesUpload)),
              UploadResult::Failed);
    EXPECT_EQ(takePrompts(),
              (std::vector<std::pair<Kind, QString>>{{Kind::Message, text(10092) + "\n\n" + text(10675)}}));

    EXPECT_EQ(restoreBackup(form->transferContext(), services, path("gone"), remotePath(ServicesUpload)),
              UploadResult::Failed);
    const auto told = takePrompts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].second.startsWith(text(10092) + "\n\n" + text(10679, "").left(5))) << qPrintable(told[0].second);
    EXPECT_GT(told[0].second.size(), (text(10092) + "\n\n" + text(10679, "")).size()) << "no reason given";
    EXPECT_EQ(testfiles::read(boxFile(ServicesUpload)), "current");
}
