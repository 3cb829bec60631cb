#pragma once

// What the transfer tests of the main window share: the fixtures, the
// channel-list buttons as a user sees them and the helpers that read a
// server's log. The tests lie by what they check in logotransfers_test.cpp,
// channellisttransfers_test.cpp, transferfailures_test.cpp,
// transferprogress_test.cpp and transfersettings_test.cpp.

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
using Kind = ScriptedPrompter::Kind;

// Every byte a careless line-end conversion or text mode would touch.
inline QByteArray awkwardBytes(int salt)
{
    QByteArray bytes("\r\n\n\r\r\nA\x1a", 8);
    bytes += QByteArray(2, '\0') + "\xff\xfe\r" + QByteArray::number(salt) + "\n";
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes + "\r\n\x1a";
}

using testnet::LoopbackListener;

inline const char *const TemporaryNames[] = {"ftp-logo-lcd", "ftp-logo-fb", "ftp-services-xml", "ftp-bouquets-xml",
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

inline const ChannelListButton ChannelListButtons[] = {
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

inline const ChannelListButton *channelListButton(int command)
{
    for (const ChannelListButton &b : ChannelListButtons)
        if (b.command == command)
            return &b;
    return nullptr;
}

// The settings field that holds the folder of a box path.
inline ConnectionField fieldOfFolder(const QString &remotePath)
{
    const QString folder = remotePath.section(u'/', 1, -2);
    for (const auto &f : Folders)
        if (folder == QLatin1String(f.folder))
            return f.field;
    ADD_FAILURE() << "no settings field for " << qPrintable(remotePath);
    return ConnectionField::Path;
}

// The settings field a button reads its folder from.
inline ConnectionField directoryOf(int command)
{
    const ChannelListButton *button = channelListButton(command);
    return button ? fieldOfFolder(QString::fromLatin1(button->remotePath)) : ConnectionField::Path;
}

// The file commands of a server log as "VERB /full/path", the server's
// current folder followed through every CWD (each login starts at "/").
inline QStringList fileCommands(const QStringList &log, const QStringList &verbs)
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
inline const QByteArray EncodedLogo = mpegfixture::encode(mpegfixture::colourAreas(720, 576));

inline LcdLogo patternLogo(int shape)
{
    LcdLogo logo;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 120; ++x)
            logo.setPixel(x, y, (x * shape + y * 7 + x * y) % 5 < 2);
    return logo;
}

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

// The failure text of each of the 16 buttons.
inline int failureTextOf(int command)
{
    switch (command) {
    case 9: return 10108;
    case 10: return 10061;
    case 12: return 10085;
    case 13: return 10087;
    default: return channelListButton(command)->failureText;
    }
}

inline bool asksForASource(int command)
{
    const ChannelListButton *button = channelListButton(command);
    return button && !button->download;
}

inline const int AllButtons[] = {9, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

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

class UploadChecks : public TransfersTest
{
};
