#include "mainwindowfixture.h"
#include "support/boxfolders.h"
#include "support/loopbacklistener.h"

#include "bootlogo/mediaplayer.h"
#include "support/mpegfixture.h"
#include "lcd/lcdpicture.h"
#include "box/ftpclient.h"
#include "base/connectionsettings.h"
#include "app/connectiondialog.h"
#include "support/ftpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QCursor>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

namespace {

using Kind = ScriptedPrompter::Kind;

// Every byte a careless line-end conversion or text mode would touch.
QByteArray awkwardBytes(int salt)
{
    QByteArray bytes("\r\n\n\r\r\nA\x1a", 8);
    bytes += QByteArray(2, '\0') + "\xff\xfe\r" + QByteArray::number(salt) + "\n";
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes + "\r\n\x1a";
}

using testnet::LoopbackListener;

const char *const TemporaryNames[] = {"ftp-logo-lcd", "ftp-logo-fb", "ftp-services-xml", "ftp-bouquets-xml",
                                      "ftp-services", "ftp-bouquets", "ftp-lcars", "ftp-transponders"};

using testbox::Folders;
using testbox::folderOf;

// What a user sees of each channel-list button, written out here rather
// than taken from the product: the file on the box, the dialog's filter
// and the texts.
struct ChannelListButton
{
    int command;
    bool download;
    const char *remotePath;
    const char *filterDescription;
    const char *filterPattern;
    int failureText;
    int successText; // uploads only
};

const ChannelListButton ChannelListButtons[] = {
    {15, true, "/var/tuxbox/config/zapit/services.xml", "Services (XML)", "*.xml", 10090, 0},
    {16, true, "/var/tuxbox/config/zapit/bouquets.xml", "Bouquets (XML)", "*.xml", 10091, 0},
    {17, false, "/var/tuxbox/config/zapit/services.xml", "Services (XML)", "*.xml", 10092, 10093},
    {18, false, "/var/tuxbox/config/zapit/bouquets.xml", "Bouquets (XML)", "*.xml", 10094, 10095},
    {19, true, "/var/tuxbox/config/enigma/services", "Services", "*.*", 10096, 0},
    {20, true, "/var/tuxbox/config/enigma/bouquets", "Bouquets", "*.*", 10097, 0},
    {21, false, "/var/tuxbox/config/enigma/services", "Services", "*.*", 10098, 10099},
    {22, false, "/var/tuxbox/config/enigma/bouquets", "Bouquets", "*.*", 10100, 10101},
    {23, true, "/var/tuxbox/config/lcars/lcars.dvb", "Lcars (DVB)", "*.dvb", 10102, 0},
    {24, true, "/var/tuxbox/config/lcars/transponders.dvb2", "Transponders (DVB2)", "*.dvb2", 10103, 0},
    {25, false, "/var/tuxbox/config/lcars/lcars.dvb", "Lcars (DVB)", "*.dvb", 10104, 10105},
    {26, false, "/var/tuxbox/config/lcars/transponders.dvb2", "Transponders (DVB2)", "*.dvb2", 10106, 10107},
};

const ChannelListButton *channelListButton(int command)
{
    for (const ChannelListButton &b : ChannelListButtons)
        if (b.command == command)
            return &b;
    return nullptr;
}

// The settings field that holds the folder of a box path.
ConnectionField fieldOfFolder(const QString &remotePath)
{
    const QString folder = remotePath.section(u'/', 1, -2);
    for (const auto &f : Folders)
        if (folder == QLatin1String(f.folder))
            return f.field;
    ADD_FAILURE() << "no settings field for " << qPrintable(remotePath);
    return ConnectionField::Path;
}

// The settings field a button reads its folder from.
ConnectionField directoryOf(int command)
{
    const ChannelListButton *button = channelListButton(command);
    return button ? fieldOfFolder(QString::fromLatin1(button->remotePath)) : ConnectionField::Path;
}

// The file commands of a server log as "VERB /full/path", the server's
// current folder followed through every CWD (each login starts at "/").
QStringList fileCommands(const QStringList &log, const QStringList &verbs)
{
    QStringList commands;
    QString folder = QStringLiteral("/");
    for (const QString &line : log) {
        const QString verb = line.section(u' ', 0, 0);
        const QString argument = line.section(u' ', 1);
        const auto inFolder = [&] {
            const QString path = argument.startsWith(u'/') ? argument : folder + u'/' + argument;
            return QDir::cleanPath(path);
        };
        if (verb == QLatin1String("CONNECT"))
            folder = QStringLiteral("/");
        else if (verb == QLatin1String("CWD"))
            folder = inFolder();
        else if (verbs.contains(verb))
            commands << verb + u' ' + inFolder();
    }
    return commands;
}

// A boot logo as the box wants it (MPEG-1, 720 x 576, one intra picture
// that decodes whole, the end code): the upload asks nothing about it.
const QByteArray EncodedLogo = mpegfixture::encode(mpegfixture::colourAreas(720, 576));

LcdLogo patternLogo(int shape)
{
    LcdLogo logo;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 120; ++x)
            logo.setPixel(x, y, (x * shape + y * 7 + x * y) % 5 < 2);
    return logo;
}

} // namespace

class TransfersTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        writeConfig();
        start();
        ASSERT_NE(form->ftp(), nullptr);
        form->ftp()->setTimeouts(quickTimeouts(2));
    }

    ConnectionSettings &settings() { return form->connectionSettings(); }

    // Starts a server and fills the settings dialog with its address, login
    // and the box's folders.
    void serve(FtpServer::Kind kind = FtpServer::Kind::Pyftpdlib)
    {
        FtpServer::Options options;
        options.kind = kind;
        options.alterStored = alterStored;
        options.permissions = permissions;
        options.bytesPerSecond = bytesPerSecond;
        options.refuseActive = refuseActive;
        // As root on port 21 of an address of its own: the address field
        // alone leads there, as to the box.
        options.ownAddress = geteuid() == 0;
        server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(server->start()) << qPrintable(server->errorString());
        aimAt(server->host(), server->port());
        settings().setUserID(server->user());
        settings().setPW(server->password());
        for (const auto &f : Folders) {
            ASSERT_TRUE(server->makeFolder(QString::fromLatin1(f.folder)));
            settings().setField(f.field, u'/' + QString::fromLatin1(f.folder) + u'/');
        }
    }

    void aimAt(const QString &host, quint16 port)
    {
        settings().setIP(host);
        form->ftp()->setPort(port);
    }

    QString remoteFile(ConnectionField field, const QString &name) const
    {
        return server->file(folderOf(field) + u'/' + name);
    }
    bool putRemote(ConnectionField field, const QString &name, const QByteArray &bytes) const
    {
        return server->place(folderOf(field) + u'/' + name, bytes);
    }

    void click(int number) { command(*form, number)->click(); }

    // What every transfer ends with, whatever its outcome.
    void expectIdle(const QString &what)
    {
        SCOPED_TRACE(qPrintable(what));
        for (int n = 1; n <= 26; ++n)
            EXPECT_TRUE(command(*form, n)->isEnabled()) << "Command" << n;
        EXPECT_TRUE(lcdPage(*form)->penWidthFrame()->isEnabled());
        EXPECT_TRUE(lcdPage(*form)->colourFrame()->isEnabled());
        EXPECT_TRUE(bootLogoPage(*form)->bitRateFrame()->isEnabled());
        EXPECT_TRUE(lcdPage(*form)->logoPicture()->isEnabled());
        EXPECT_TRUE(bootLogoPage(*form)->bitRateEdit()->isEnabled());
        EXPECT_TRUE(bootLogoPage(*form)->mediaPlayer()->isEnabled());
        EXPECT_FALSE(form->isBusy());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(form->ftp()->isConnected());
        EXPECT_TRUE(bootLogoPage(*form)->statusLabel()->text().isEmpty());
        for (const char *name : TemporaryNames)
            EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(name)))) << name;
    }

    // The messages since the last call, as (text, icon), without the
    // failure reason some of them end with (noted in reasons).
    std::vector<std::pair<QString, PromptIcon>> takeMessages()
    {
        std::vector<std::pair<QString, PromptIcon>> messages;
        reasons.clear();
        for (const auto &p : prompts.prompts()) {
            if (p.kind != Kind::Message)
                continue;
            QString message = p.text;
            const qsizetype cut = message.lastIndexOf(QLatin1String("\n\n"));
            const QString last = cut < 0 ? QString() : message.mid(cut + 2);
            for (int id = 10670; id <= 10680; ++id) {
                const QString reason = text(id);
                if (last == reason || (id == 10679 && last.startsWith(reason.left(reason.indexOf(u'%'))))) {
                    reasons << last;
                    message.truncate(cut);
                    break;
                }
            }
            messages.emplace_back(message, p.icon);
        }
        prompts.clear();
        return messages;
    }
    QStringList reasons;

    std::vector<std::pair<QString, PromptIcon>> one(int id, PromptIcon icon) const
    {
        return {{text(id), icon}};
    }

    std::unique_ptr<FtpServer> server;
    QString alterStored; // see FtpServer::Options
    QString permissions = FtpServer::Options().permissions;
    int bytesPerSecond = 0;
    bool refuseActive = false;
};

// Both servers: pyftpdlib converts line ends in ASCII type, vsftpd does not.
class TransferRoundTrips : public TransfersTest, public ::testing::WithParamInterface<FtpServer::Kind>
{
protected:
    void SetUp() override
    {
        if (GetParam() == FtpServer::Kind::Vsftpd && !FtpServer::vsftpdAvailable())
            GTEST_SKIP() << "needs root and vsftpd";
        TransfersTest::SetUp();
        serve(GetParam());
    }
};

TEST_P(TransferRoundTrips, LogoButtonsMoveTheirFilesByteForByte)
{
    const QString working = path("fbtemp.tmp");
    const QStringList recentBefore = {form->recentFiles().slot(1)};

    // downloadBootLogo: logo-fb into the working file and the preview.
    const QByteArray boxLogo = awkwardBytes(12);
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", boxLogo));
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(working), boxLogo);
    EXPECT_EQ(bootLogoPage(*form)->currentLogo(), working);
    expectIdle("Command12");

    // uploadBootLogo: the file the preview shows goes to the box.
    const QByteArray ownLogo = awkwardBytes(13);
    ASSERT_TRUE(testfiles::write(path("own.m1v"), ownLogo));
    bootLogoPage(*form)->showInPreview(path("own.m1v"));
    prompts.answer(true); // no MPEG at all: sent only on Yes
    click(13);
    ASSERT_FALSE(prompts.prompts().empty());
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), ownLogo);
    expectIdle("Command13");

    // uploadLcdLogo, then downloadLcdLogo: the edited logo to the box and back.
    const LcdLogo edited = patternLogo(3);
    lcdPage(*form)->logo() = edited;
    click(10);
    EXPECT_EQ(takeMessages(), one(10062, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-lcd")), edited.toRaw());
    expectIdle("Command10");

    lcdPage(*form)->logo().clear();
    click(9);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(lcdPage(*form)->logo() == edited);
    EXPECT_EQ(QStringList{form->recentFiles().slot(1)}, recentBefore) << "the temporary file entered the list";
    expectIdle("Command9");
    // The download is one step the user can take back.
    ASSERT_TRUE(lcdPage(*form)->history().canUndo());
    EXPECT_EQ(lcdPage(*form)->history().undoStep(), LcdHistory::Step::Download);
    lcdPage(*form)->undo();
    EXPECT_TRUE(lcdPage(*form)->logo() == LcdLogo());
    lcdPage(*form)->redo();
    EXPECT_TRUE(lcdPage(*form)->logo() == edited);

    // Binary type for each of them.
    const QStringList log = server->log();
    for (const char *command : {"RETR logo-fb", "STOR .logo-fb.part", "STOR .logo-lcd.part", "RETR logo-lcd"}) {
        const int at = int(log.indexOf(QString::fromLatin1(command)));
        ASSERT_GE(at, 0) << command;
        EXPECT_EQ(log.mid(0, at).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE I")) << command;
    }
    EXPECT_EQ(server->connections(), 4);
}

TEST_P(TransferRoundTrips, ChannelListButtonsMoveTheirFilesByteForByte)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("chosen"));
    for (const ChannelListButton &button : ChannelListButtons) {
        const int command = button.command;
        SCOPED_TRACE(command);
        const QString remotePath = QString::fromLatin1(button.remotePath);
        const QString name = remotePath.section(u'/', -1);
        const ConnectionField directory = fieldOfFolder(remotePath);
        const QByteArray bytes = awkwardBytes(command);
        const QString local = path("chosen/" + name + QString::number(command));
        if (button.download) {
            ASSERT_TRUE(putRemote(directory, name, bytes));
            // An older file of that name is replaced.
            ASSERT_TRUE(testfiles::write(local, "old"));
        } else {
            ASSERT_TRUE(testfiles::write(local, bytes));
        }
        const qsizetype logBefore = server->log().size();
        prompts.answer(local);
        click(command);

        ASSERT_EQ(prompts.prompts().size(), button.download ? 1u : 2u);
        const ScriptedPrompter::Prompt &dialog = prompts.prompts().front();
        EXPECT_EQ(dialog.kind, button.download ? Kind::Save : Kind::Open);
        EXPECT_EQ(dialog.request.filters,
                  (QList<FileFilter>{{QString::fromUtf8(button.filterDescription),
                                      {QString::fromUtf8(button.filterPattern)}}}));
        // The program folder first, then the folder chosen last.
        EXPECT_EQ(dialog.request.initialDirectory, command == 15 ? dir.path() : path("chosen"));
        EXPECT_TRUE(dialog.request.defaultExtension.isEmpty());
        // A download's save dialog starts with the box file's name.
        EXPECT_EQ(dialog.request.proposedName, button.download ? QFileInfo(button.remotePath).fileName() : "");
        // Exactly this file on the box was read or written.
        const QStringList log = server->log().mid(logBefore);
        if (button.download) {
            EXPECT_TRUE(takeMessages().empty());
            EXPECT_EQ(testfiles::read(local), bytes);
            EXPECT_EQ(fileCommands(log, {"RETR", "STOR", "RNTO"}), QStringList{"RETR " + remotePath})
                << log.join(u'|').toStdString();
        } else {
            EXPECT_EQ(takeMessages(), one(button.successText, PromptIcon::None));
            EXPECT_EQ(testfiles::read(server->file(remotePath.mid(1))), bytes);
            // Stored under that name, or under another one in its folder
            // and renamed to it.
            const QStringList written = fileCommands(log, {"STOR", "RNTO"});
            EXPECT_FALSE(written.filter(QRegularExpression(QStringLiteral("^(STOR|RNTO) ")
                                                           + QRegularExpression::escape(remotePath) + u'$'))
                             .isEmpty())
                << log.join(u'|').toStdString();
            EXPECT_EQ(written.filter(remotePath.section(u'/', 0, -2) + u'/').size(), written.size())
                << log.join(u'|').toStdString();
        }
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    EXPECT_EQ(server->connections(), 12);
    EXPECT_TRUE(server->log().filter(QStringLiteral("TYPE A")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferRoundTrips,
                         ::testing::Values(FtpServer::Kind::Pyftpdlib, FtpServer::Kind::Vsftpd),
                         [](const auto &info) {
                             return info.param == FtpServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib";
                         });

namespace {

// The failure text of each of the 16 buttons.
int failureTextOf(int command)
{
    switch (command) {
    case 9: return 10108;
    case 10: return 10061;
    case 12: return 10085;
    case 13: return 10087;
    default: return channelListButton(command)->failureText;
    }
}

bool asksForASource(int command)
{
    const ChannelListButton *button = channelListButton(command);
    return button && !button->download;
}

const int AllButtons[] = {9, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

} // namespace

class TransferFailures : public TransfersTest
{
protected:
    void SetUp() override
    {
        TransfersTest::SetUp();
        serve();
        // Local state no failed transfer may change.
        lcdPage(*form)->logo() = patternLogo(5);
        ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
        bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
        ASSERT_TRUE(testfiles::write(path("upload.xml"), "<channels/>"));
    }

    // Clicks, answering an upload's open dialog with a file.
    void clickAnswering(int command)
    {
        if (asksForASource(command))
            prompts.answer(path("upload.xml"));
        click(command);
    }

    void expectLocalStateKept()
    {
        EXPECT_TRUE(lcdPage(*form)->logo() == patternLogo(5));
        EXPECT_EQ(testfiles::read(path("fbtemp.tmp")), EncodedLogo);
        EXPECT_EQ(bootLogoPage(*form)->currentLogo(), path("fbtemp.tmp"));
        EXPECT_EQ(testfiles::read(path("upload.xml")), "<channels/>");
    }
};

TEST_F(TransferFailures, IncompleteSettingsContactNothing)
{
    for (int command : AllButtons) {
        for (ConnectionField field : {ConnectionField::IP, ConnectionField::UserID, ConnectionField::PW,
                                      directoryOf(command)}) {
            SCOPED_TRACE(QStringLiteral("Command%1, field %2").arg(command).arg(int(field)).toStdString());
            const QString kept = settings().field(field);
            settings().setField(field, QString());
            click(command);
            // Not even the open dialog of an upload.
            EXPECT_EQ(takeMessages(), one(10059, PromptIcon::Error));
            EXPECT_TRUE(prompts.prompts().empty());
            settings().setField(field, kept);
            expectIdle(QStringLiteral("Command%1").arg(command));
        }
    }
    EXPECT_EQ(server->connections(), 0);
    expectLocalStateKept();
}

TEST_F(TransferFailures, ARefusedLoginChangesNothing)
{
    settings().setPW(QStringLiteral("wrong"));
    // The folder gains its "/" only on an open connection.
    settings().setPath(QStringLiteral("/var/tuxbox/boot"));
    for (int command : AllButtons) {
        SCOPED_TRACE(command);
        clickAnswering(command);
        EXPECT_EQ(takeMessages(), one(10060, PromptIcon::Error));
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    EXPECT_EQ(server->connections(), 16);
    EXPECT_TRUE(server->log().filter(QRegularExpression(QStringLiteral("^(RETR|STOR)"))).isEmpty());
    EXPECT_EQ(settings().Path(), QStringLiteral("/var/tuxbox/boot"));
    expectLocalStateKept();
}

TEST_F(TransferFailures, AFailedFileStepShowsTheButtonsOwnText)
{
    // Folders the box does not have: every download and upload fails.
    for (const auto &f : Folders)
        settings().setField(f.field, QStringLiteral("/missing/"));
    for (int command : AllButtons) {
        SCOPED_TRACE(command);
        clickAnswering(command);
        // A download that failed shows no save dialog.
        EXPECT_EQ(prompts.prompts().size(), asksForASource(command) ? 2u : 1u);
        EXPECT_EQ(takeMessages(), one(failureTextOf(command), PromptIcon::Error));
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ABoxThatNeverAnswersIsGivenUpInTime)
{
    const QString host = geteuid() == 0 ? FtpServer::freshLoopbackAddress() : QStringLiteral("127.0.0.1");
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent, host, geteuid() == 0 ? 21 : 0);
    ASSERT_NE(silent.port(), 0);
    aimAt(host, silent.port());

    // The window keeps running its event loop while the client waits, with
    // everything locked and the busy pointer.
    // The menus stay open to the user but must not act on the fields, the
    // pages or the language under a running transfer.
    struct Seen { bool ran = false, busy = false, locked = false, waitCursor = false, menusActed = false; } seen;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        seen.ran = true;
        seen.busy = form->isBusy();
        seen.locked = !command(*form, 9)->isEnabled() && !command(*form, 26)->isEnabled()
            && !bootLogoPage(*form)->mediaPlayer()->isEnabled();
        seen.waitCursor = QGuiApplication::overrideCursor()
            && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        const size_t promptsBefore = prompts.prompts().size();
        for (const char *menu : {"FTP_Einstellung", "Sprache_English", "Datei_öffnen"})
            menuAction(*form, QString::fromUtf8(menu))->trigger();
        seen.menusActed = connectionDialog(*form)->isVisible() || form->languageOffset() != 0
            || prompts.prompts().size() != promptsBefore;
    });
    // A second suffices on loopback.
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.responseSeconds = 1;
    form->ftp()->setTimeouts(timeouts);
    for (int command : {9, 12, 17}) {
        SCOPED_TRACE(command);
        seen = Seen();
        probe.start(300);
        QElapsedTimer clock;
        clock.start();
        clickAnswering(command);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(takeMessages(), one(10060, PromptIcon::Error));
        EXPECT_TRUE(seen.ran);
        EXPECT_TRUE(seen.busy);
        EXPECT_TRUE(seen.locked);
        EXPECT_TRUE(seen.waitCursor);
        EXPECT_FALSE(seen.menusActed);
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ABoxSendingMoreThanTheKindCanHoldIsToldSo)
{
    // 16 KB for the LCD logo of 7,680 bytes, 8 MB for a boot logo.
    const struct { int command; const char *name; qsizetype size; const char *limit; } cases[] = {
        {9, "logo-lcd", 16 * 1024 + 1, "16384"},
        {12, "logo-fb", 8 * 1024 * 1024 + 1, "8388608"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(putRemote(ConnectionField::Path, QString::fromLatin1(c.name), QByteArray(c.size, 'x')));
        click(c.command);
        EXPECT_EQ(takeMessages(),
                  (std::vector<std::pair<QString, PromptIcon>>{
                      {text(10620).replace("%1", c.name).replace("%2", c.limit), PromptIcon::Error}}));
        expectIdle(QString::fromLatin1(c.name));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ATargetThatCannotBeWrittenIsReportedWithTheReason)
{
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings1, "services.xml", "<services/>"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString targets[] = {path("no/such/folder/services.xml"), path("folder")};
    for (const QString &target : targets) {
        SCOPED_TRACE(qPrintable(target));
        prompts.answer(target);
        click(15);
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        const QString expected = text(10540).arg(QStringLiteral("services.xml"), target, QStringLiteral("@"));
        // The system's reason stands where the "@" is.
        const QString head = expected.section(u'@', 0, 0);
        EXPECT_TRUE(messages[0].first.startsWith(head)) << qPrintable(messages[0].first);
        EXPECT_GT(messages[0].first.size(), head.size());
        EXPECT_EQ(messages[0].second, PromptIcon::Error);
        expectIdle(target);
    }
    EXPECT_FALSE(QFileInfo::exists(path("no")));
    EXPECT_TRUE(QDir(path("folder")).isEmpty());
}

TEST_F(TransferFailures, CancelledDialogsLeaveNothingBehind)
{
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings2, "services", "services"));
    // An upload asks first and connects only for a chosen file.
    click(21);
    EXPECT_EQ(server->connections(), 0);
    // A download has fetched the file before it asks for the target.
    click(19);
    EXPECT_EQ(server->connections(), 1);
    EXPECT_EQ(server->log().filter(QStringLiteral("RETR services")).size(), 1);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3) << "marlune.cfg, fbtemp.tmp, upload.xml";
    expectIdle("cancelled");
    expectLocalStateKept();
}

TEST_F(TransferFailures, AFolderWithoutItsSlashGainsIt)
{
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-lcd", patternLogo(9).toRaw()));
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings3, "lcars.dvb", "lcars"));
    settings().setPath(QStringLiteral("/var/tuxbox/boot"));
    settings().setPathSettings3(QStringLiteral("/var/tuxbox/config/lcars"));
    click(9);
    EXPECT_EQ(settings().Path(), QStringLiteral("/var/tuxbox/boot/"));
    EXPECT_TRUE(lcdPage(*form)->logo() == patternLogo(9));
    prompts.answer(path("lcars.dvb"));
    click(23);
    EXPECT_EQ(settings().PathSettings3(), QStringLiteral("/var/tuxbox/config/lcars/"));
    EXPECT_EQ(testfiles::read(path("lcars.dvb")), "lcars");
    EXPECT_TRUE(takeMessages().empty());
    expectIdle("slash");
}

TEST_F(TransferFailures, ACloseRequestWaitsUntilTheTransferHasEnded)
{
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(silent.port(), 0);
    aimAt(QStringLiteral("127.0.0.1"), silent.port());
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.responseSeconds = 1;
    form->ftp()->setTimeouts(timeouts);

    bool closedDuring = true;
    QTimer::singleShot(300, form.get(), [&] {
        form->close();
        closedDuring = !form->isVisible();
    });
    click(12);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(takeMessages().empty()) << "the user asked to quit, not for a message";
    // Once the handler has returned, the window closes as asked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// Cancel works while the box says nothing at all, long before any size or
// byte is known: the transfer ends at once with the cancel's own message,
// not after the box's time to answer.
TEST_F(TransferFailures, CancelEndsATransferWhileTheBoxIsSilent)
{
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(silent.port(), 0);
    aimAt(QStringLiteral("127.0.0.1"), silent.port());
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.connectSeconds = 30;
    timeouts.responseSeconds = 30;
    form->ftp()->setTimeouts(timeouts);

    QElapsedTimer sinceCancel;
    QTimer::singleShot(500, form.get(), [&] {
        sinceCancel.start();
        cancelTransferButton(*form)->click();
    });
    click(12);
    ASSERT_TRUE(sinceCancel.isValid()) << "the transfer ended before the cancel";
    EXPECT_LT(sinceCancel.elapsed(), 1500) << "the cancel waited for the box";
    EXPECT_EQ(takeMessages(), one(10694, PromptIcon::Information));
    expectIdle("after the cancel");
}

class UploadChecks : public TransfersTest
{
};

// Every accepted upload is read back over its own connection. A box that
// keeps what it got shows the success text; one that stores something else
// ends in the read-back error, for logos and channel lists alike.
TEST_F(UploadChecks, OnlyAFileThatArrivedAsSentCountsAsUploaded)
{
    alterStored = "logo-lcd"; // the server garbles this one only
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None)); // box-ready: no question either
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), EncodedLogo);

    lcdPage(*form)->logo() = patternLogo(2);
    click(10);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::pair<QString, PromptIcon>>{{text(10579).replace("%1", "logo-lcd"), PromptIcon::Error}}));
    expectIdle("Command10");

    server->stop();
    alterStored = "all";
    serve();
    ASSERT_TRUE(testfiles::write(path("upload.xml"), "<channels/>"));
    prompts.answer(path("upload.xml"));
    click(17);
    EXPECT_EQ(takeMessages(), (std::vector<std::pair<QString, PromptIcon>>{
                                  {text(10579).replace("%1", "services.xml"), PromptIcon::Error}}));
    click(13);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::pair<QString, PromptIcon>>{{text(10579).replace("%1", "logo-fb"), PromptIcon::Error}}));
    expectIdle("Command13");

    // Read back on the connection that sent it.
    const QStringList log = server->log();
    const int stored = int(log.indexOf("STOR .logo-fb.part"));
    ASSERT_GE(stored, 0);
    const int read = int(log.indexOf("RETR .logo-fb.part", stored));
    ASSERT_GT(read, stored) << log.join(' ').toStdString();
    EXPECT_FALSE(log.mid(stored, read - stored).contains("CONNECT"));
    EXPECT_EQ(server->connections(), 2);
}

// While the success message shows, the transfer is over: neither its
// figure nor Cancel stays beside the menus.
TEST_F(UploadChecks, TheSuccessMessageShowsNoProgressAndNoCancel)
{
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    lcdPage(*form)->logo() = patternLogo(3);
    for (const int command : {10, 13}) {
        SCOPED_TRACE(command);
        bool progressShown = true, cancelShown = true;
        prompts.whileMessageShows = [&](const ScriptedPrompter::Prompt &) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 300) // the progress timer runs as under a real message box
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            progressShown = transferProgress(*form)->isVisible();
            cancelShown = cancelTransferButton(*form)->isVisible();
        };
        click(command);
        prompts.whileMessageShows = nullptr;
        EXPECT_EQ(takeMessages().size(), 1u);
        EXPECT_FALSE(progressShown);
        EXPECT_FALSE(cancelShown);
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
}

// A box that takes a file but will not send it back: nothing shows that it
// arrived, so no upload may be reported as done.
TEST_F(UploadChecks, AnUploadThatCannotBeReadBackIsNotReportedAsUploaded)
{
    permissions = QStringLiteral("eladfmwMT"); // every right but reading files
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    lcdPage(*form)->logo() = patternLogo(4);
    ASSERT_TRUE(testfiles::write(path("upload.xml"), "<channels/>"));
    const struct { int command; const char *remoteName; } uploads[] = {
        {10, "logo-lcd"}, {13, "logo-fb"}, {17, "services.xml"}, {26, "transponders.dvb2"}};
    for (const auto &u : uploads) {
        SCOPED_TRACE(u.command);
        if (u.command >= 15)
            prompts.answer(path("upload.xml"));
        click(u.command);
        EXPECT_EQ(takeMessages(), (std::vector<std::pair<QString, PromptIcon>>{
                                      {text(10579).replace("%1", u.remoteName), PromptIcon::Error}}));
        expectIdle(QStringLiteral("Command%1").arg(u.command));
    }
    // The server did refuse to send them.
    EXPECT_GE(server->log().filter(QRegularExpression(QStringLiteral("^RETR "))).size(), 4);
}

// A boot logo the box may not show is sent only when the user says Yes;
// the question tells what was found.
TEST_F(UploadChecks, ALogoThatIsNotBoxReadyIsSentOnlyOnYes)
{
    serve();
    // Whole and closed by the end code: its size is its only flaw.
    const QByteArray small = mpegfixture::encode(mpegfixture::colourAreas(352, 288));
    ASSERT_TRUE(testfiles::write(path("small.m1v"), small));
    bootLogoPage(*form)->showInPreview(path("small.m1v"));

    click(13); // nothing queued: No
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_TRUE(prompts.prompts().front().text.contains("352x288")) << prompts.prompts().front().text.toStdString();
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(server->connections(), 0);
    EXPECT_FALSE(QFileInfo::exists(remoteFile(ConnectionField::Path, "logo-fb")));
    expectIdle("No");

    prompts.answer(true);
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), small);
    expectIdle("Yes");
}

// A logo whose picture is whole but lacks the end code (as encoders write
// raw streams) is not called damaged: the question says what is missing
// and offers to append it; the box then gets the stream and the four bytes,
// the file on the PC stays as it was. No sends nothing.
TEST_F(UploadChecks, ALogoLackingOnlyItsEndCodeIsSentWithItOnYes)
{
    serve();
    const QByteArray bare = EncodedLogo.left(EncodedLogo.size() - 4);
    ASSERT_TRUE(testfiles::write(path("bare.m1v"), bare));
    bootLogoPage(*form)->showInPreview(path("bare.m1v"));

    prompts.answer(false);
    click(13);
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_EQ(prompts.prompts().front().text, text(10657));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(server->connections(), 0);
    expectIdle("No");

    prompts.answer(true);
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), EncodedLogo);
    EXPECT_EQ(testfiles::read(path("bare.m1v")), bare);
    expectIdle("Yes");
}

// A 300 KB channel list over a line of 100 bytes a second.
class SlowTransfers : public TransfersTest
{
protected:
    void SetUp() override
    {
        TransfersTest::SetUp();
        // Only a cancel may end these transfers early.
        FtpClient::Timeouts timeouts;
        timeouts.responseSeconds = 30;
        timeouts.lowSpeedSeconds = 30;
        form->ftp()->setTimeouts(timeouts);
        bytesPerSecond = 100;
        serve();
        ASSERT_TRUE(putRemote(ConnectionField::PathSettings1, "services.xml", "old list"));
        ASSERT_TRUE(testfiles::write(path("services.xml"), QByteArray(300 * 1024, 'x')));
    }
    // Starts the upload of uploadServicesXml and runs during() once it has been
    // going for a second; gives the milliseconds from during() to its end.
    qint64 uploadWhile(const std::function<void()> &during)
    {
        QElapsedTimer clock;
        QTimer::singleShot(1000, form.get(), [&] {
            clock.start();
            during();
        });
        prompts.answer(path("services.xml"));
        click(17);
        return clock.isValid() ? clock.elapsed() : -1;
    }
    void expectBoxUnchanged()
    {
        EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::PathSettings1, "services.xml")), "old list");
        EXPECT_FALSE(QFileInfo::exists(remoteFile(ConnectionField::PathSettings1, ".services.xml.part")));
    }
};

// The window shows how far the transfer got; Cancel or Escape ends it at
// once and leaves the box's file as it was.
TEST_F(SlowTransfers, CancelOrEscapeEndsTheTransferAtOnce)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        bool shown = false;
        QString progress;
        const qint64 ended = uploadWhile([&] {
            shown = cancelTransferButton(*form)->isVisible();
            progress = transferProgress(*form)->text() + u'|' + transferProgress(*form)->toolTip();
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(command(*form, 1), &key);
            } else {
                cancelTransferButton(*form)->click();
            }
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(progress.contains(QLatin1String("307200"))) << qPrintable(progress);
        EXPECT_GE(ended, 0);
        EXPECT_LT(ended, 1500) << "the transfer went on after the cancel";
        // A cancel is no error: it says that the box's file stays.
        EXPECT_EQ(takeMessages(), one(10694, PromptIcon::Information));
        EXPECT_TRUE(reasons.isEmpty());
        expectBoxUnchanged();
        expectIdle("after the cancel");
        EXPECT_FALSE(cancelTransferButton(*form)->isVisible());
    }
}

// A close request cancels the transfer; the window closes when it has
// ended, without a message: the user asked to quit.
TEST_F(SlowTransfers, ClosingCancelsTheTransferAndClosesWithoutAMessage)
{
    const qint64 ended = uploadWhile([&] { form->close(); });
    EXPECT_TRUE(form->isVisible());
    EXPECT_GE(ended, 0);
    EXPECT_LT(ended, 1500) << "the transfer went on after the close request";
    EXPECT_TRUE(takeMessages().empty());
    expectBoxUnchanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// While busy, the menus and the tab strip take clicks; the rest of the
// window does not.
TEST_F(SlowTransfers, MenusAndTabStripTakeInputWhileBusy)
{
    bool menuOpened = false;
    bool tabSeen = false;
    bool pageSeen = true;
    uploadWhile([&] {
        const auto clickOn = [](QWidget *widget, QPoint at) {
            QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &press);
            QCoreApplication::sendEvent(widget, &release);
        };
        // The tab strip and a page are watched for what reaches them.
        struct Watch : QObject
        {
            bool *seen;
            explicit Watch(bool *s) : seen(s) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseButtonPress)
                    *seen = true;
                return false;
            }
        };
        pageSeen = false;
        Watch tabWatch(&tabSeen), pageWatch(&pageSeen);
        tabStrip(*form)->installEventFilter(&tabWatch);
        lcdPage(*form)->installEventFilter(&pageWatch);
        clickOn(tabStrip(*form), QPoint(5, 5));
        clickOn(lcdPage(*form), QPoint(5, 5));
        tabStrip(*form)->removeEventFilter(&tabWatch);
        lcdPage(*form)->removeEventFilter(&pageWatch);
        QMenuBar *bar = form->menuBar();
        QAction *first = bar->actions().value(0);
        clickOn(bar, bar->actionGeometry(first).center());
        menuOpened = first->menu() && first->menu()->isVisible();
        if (first->menu())
            first->menu()->hide();
        cancelTransferButton(*form)->click();
    });
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(tabSeen);
    EXPECT_FALSE(pageSeen);
    takeMessages();
}

// The progress beside the menus leaves every menu in its place: none under
// it, none pushed into the bar's overflow button, in each language.
TEST_F(SlowTransfers, TheProgressLeavesEveryMenuInPlace)
{
    for (const char *language : {"Sprache_Deutsch", "Sprache_English", "Sprache_Polski"}) {
        SCOPED_TRACE(language);
        menuAction(*form, language)->trigger();
        QStringList covered;
        QString progress;
        QString cut;
        uploadWhile([&] {
            QMenuBar *bar = form->menuBar();
            const QRect corner = bar->cornerWidget()->geometry();
            for (QAction *action : bar->actions()) {
                const QRect place = bar->actionGeometry(action);
                if (place.isEmpty() || place.right() >= corner.left())
                    covered << action->text();
            }
            progress = transferProgress(*form)->text();
            // The figure is read whole: the label holds all of its text, and
            // the label and Cancel lie within the bar.
            const QLabel *label = transferProgress(*form);
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (label->contentsRect().width() < needed)
                cut = QStringLiteral("%1 of %2 pixels shown").arg(label->contentsRect().width()).arg(needed);
            const QRect barRect = bar->rect();
            for (const QWidget *w : {static_cast<const QWidget *>(label), static_cast<const QWidget *>(cancelTransferButton(*form))})
                if (!barRect.contains(QRect(w->mapTo(bar, QPoint(0, 0)), w->size())))
                    cut += QStringLiteral(" %1 outside the bar").arg(w->objectName());
            cancelTransferButton(*form)->click();
        });
        EXPECT_TRUE(covered.isEmpty()) << qPrintable(covered.join(u' ') + QStringLiteral(" beside ") + progress);
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(progress + QStringLiteral(": ") + cut);
        EXPECT_TRUE(progress.contains(QLatin1String("%"))) << qPrintable(progress);
        takeMessages();
    }
}

class SettingsChecks : public TransfersTest
{
protected:
    QPushButton *button(const char *name) const { return connectionDialog(*form)->findChild<QPushButton *>(name); }
};

// Test login names each folder and whether the box has it.
TEST_F(SettingsChecks, TestLoginTellsWhichFoldersTheBoxHas)
{
    serve();
    ASSERT_TRUE(QDir(server->file(folderOf(ConnectionField::PathSettings2))).removeRecursively());
    ASSERT_NE(button("cmdTestLogin"), nullptr);
    button("cmdTestLogin")->click();
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    const QString message = messages[0].first;
    EXPECT_TRUE(message.startsWith(text(10686))) << qPrintable(message);
    EXPECT_EQ(message.count(text(10688)), 1) << qPrintable(message);
    EXPECT_EQ(message.count(text(10687)), 3) << qPrintable(message);
    EXPECT_TRUE(message.contains(settings().PathSettings2() + ": " + text(10688))) << qPrintable(message);
    // Each folder under the caption of its field in the dialog.
    EXPECT_TRUE(message.contains(text(10053) + "\n    " + settings().PathSettings2() + ": ")) << qPrintable(message);
    EXPECT_TRUE(message.contains(text(10051) + "\n    " + settings().Path() + ": ")) << qPrintable(message);
    EXPECT_EQ(messages[0].second, PromptIcon::Warning);
    expectIdle("folders");

    settings().setPW("wrong");
    button("cmdTestLogin")->click();
    EXPECT_EQ(takeMessages(), one(10689, PromptIcon::Error));
    EXPECT_EQ(reasons, QStringList{text(10670)});
    expectIdle("login refused");
}

// Behind a firewall that refuses the box's connections back, active mode
// fails and says passive mode might help; the dialog's passive mode gets
// through. It is kept with the connection settings, outside marlune.cfg.
TEST_F(SettingsChecks, PassiveModeFromTheDialogGetsThroughAFirewall)
{
    refuseActive = true;
    serve();
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", "box logo"));
    auto *passive = connectionDialog(*form)->findChild<QCheckBox *>("chkPassive");
    ASSERT_NE(passive, nullptr);
    EXPECT_FALSE(passive->isChecked()) << "active mode is the box's default";

    click(12);
    EXPECT_EQ(takeMessages(), one(10085, PromptIcon::Error));
    EXPECT_EQ(reasons, QStringList{text(10673)});

    passive->setChecked(true);
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(path("fbtemp.tmp")), "box logo");
    expectIdle("passive");

    // Saved and read back with the connection settings.
    button("Command1")->click();
    const QByteArray saved = testfiles::read(form->configFilePath());
    EXPECT_FALSE(saved.contains("assive"));
    EXPECT_EQ(saved.count("\r\n"), 13) << "a line beyond the layout" << saved.constData();
    passive->setChecked(false);
    button("Command2")->click();
    EXPECT_TRUE(passive->isChecked());
}

// A second box by name: the settings switch with it, marlune.cfg holds the
// current box's, the window shows its name.
TEST_F(SettingsChecks, SeveralBoxesSwitchTheirSettings)
{
    serve();
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", "box logo"));
    const QString firstAddress = settings().IP();
    auto *boxes = connectionDialog(*form)->findChild<QComboBox *>("cboBox");
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "DBOX2"));

    prompts.answer(QStringLiteral("Kitchen"));
    button("cmdNewBox")->click();
    EXPECT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->currentText(), QStringLiteral("Kitchen"));
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "Kitchen"));
    settings().setIP(QStringLiteral("127.0.0.2"));

    emit boxes->activated(boxes->findText(QStringLiteral("DBOX2")));
    EXPECT_EQ(settings().IP(), firstAddress);
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "DBOX2"));
    EXPECT_TRUE(testfiles::read(form->configFilePath()).contains("IP=" + firstAddress.toUtf8()));
    const QString boxFile = QFileInfo(form->configFilePath()).path() + QStringLiteral("/marlune.boxes");
    EXPECT_TRUE(testfiles::read(boxFile).contains("Kitchen\t127.0.0.2\t")) << testfiles::read(boxFile).constData();

    // Transfers use the current box.
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(path("fbtemp.tmp")), "box logo");

    emit boxes->activated(boxes->findText(QStringLiteral("Kitchen")));
    EXPECT_EQ(settings().IP(), QStringLiteral("127.0.0.2"));
}
