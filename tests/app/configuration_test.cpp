#include "mainwindowfixture.h"

#include "app/languagedialog.h"
#include "app/connectiondialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

QByteArray configText(const QStringList &lines)
{
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

using Configuration = MainWindowFixture;

// A credential store holding a password, noting for each read whether the
// main window was already on the screen.
class WatchingStore : public PasswordStore
{
public:
    WatchingStore(const std::unique_ptr<MainWindow> &form, QList<bool> &reads, QString &kept)
        : m_form(form), m_reads(reads), m_kept(kept)
    {
    }
    bool write(const QString &password) override
    {
        m_kept = password;
        return true;
    }
    std::optional<QString> read() override
    {
        m_reads << (m_form && m_form->isVisible());
        return m_kept;
    }

private:
    const std::unique_ptr<MainWindow> &m_form;
    QList<bool> &m_reads;
    QString &m_kept;
};

} // namespace

TEST_F(Configuration, StartUpReadsTheFileAndExitWritesItBack)
{
    const QString recent = path("recent-logo");
    testfiles::write(recent, QByteArray(7680, '\0'));
    testfiles::write(path("marlune.cfg"),
                     configText({"[Marlune]", "IP=127.0.0.2", "UserID=box", "PW=", "Path=/boot/", "PathSettings1=/z/",
                                 "PathSettings2=/e/", "PathSettings3=/l/", "Datei1=" + recent, "Datei2=", "Datei3=",
                                 "Datei4=", "Sprache=1000", "Debug=True"}));
    MainWindow &f = start();
    EXPECT_TRUE(f.isVisible());   // no chooser
    EXPECT_EQ(f.connectionSettings().IP(), "127.0.0.2");
    EXPECT_EQ(f.connectionSettings().UserID(), "box");
    EXPECT_EQ(f.connectionSettings().Path(), "/boot/");
    EXPECT_EQ(recentFileAction(f, 1)->text(), "&1 " + recent);
    EXPECT_TRUE(recentFileAction(f, 1)->isVisible());
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_EQ(menuAction(f, "Datei")->text(), "&File");
    EXPECT_TRUE(f.debugMode());
    EXPECT_EQ(f.windowTitle(), "Marlune V1.00   DEBUG MODE");

    f.addRecentFile(path("other"));
    menuAction(f, "Sprache_Polski")->trigger();
    f.close();
    const QStringList lines = QString::fromUtf8(testfiles::read(path("marlune.cfg"))).split("\r\n");
    ASSERT_EQ(lines.size(), 15);   // 14 lines, each ended by CR LF
    EXPECT_EQ(lines[0], "[Marlune]");
    EXPECT_EQ(lines[1], "IP=127.0.0.2");
    EXPECT_EQ(lines[8], "Datei1=" + path("other"));
    EXPECT_EQ(lines[9], "Datei2=" + recent);
    EXPECT_EQ(lines[12], "Sprache=2000");
    EXPECT_EQ(lines[13], "Debug=True");
}

TEST_F(Configuration, SettingsDialogReloadsTheSavedValues)
{
    testfiles::write(path("marlune.cfg"),
                     configText({"[Marlune]", "IP=127.0.0.3", "UserID=saved", "PW=", "Path=/saved/", "PathSettings1=",
                                 "PathSettings2=", "PathSettings3=", "Datei1=", "Datei2=", "Datei3=", "Datei4=",
                                 "Sprache=0"}));
    MainWindow &f = start();
    // An unsaved edit is dropped when the dialog is opened again from the
    // menu; the language chosen in the menu stays in force with its captions.
    f.connectionSettings().setPath("/edited/");
    menuAction(f, "Sprache_English")->trigger();
    menuAction(f, "FTP_Einstellung")->trigger();
    EXPECT_TRUE(connectionDialog(f)->isVisible());
    EXPECT_EQ(f.connectionSettings().Path(), "/saved/");
    EXPECT_EQ(f.languageOffset(), 1000);
    EXPECT_EQ(menuAction(f, "Datei")->text(), "&File");

    // "speichern" writes the file.
    f.connectionSettings().setUserID("changed");
    connectionDialog(f)->findChild<QPushButton *>("Command1")->click();
    EXPECT_FALSE(connectionDialog(f)->isVisible());
    EXPECT_TRUE(QString::fromUtf8(testfiles::read(path("marlune.cfg"))).contains("\r\nUserID=changed\r\n"));
}

TEST_F(Configuration, FirstStartWritesTheChosenLanguageAtExit)
{
    MainWindow &f = start();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.connectionSettings().IP(), ConnectionSettings::designedDefault(ConnectionField::IP));
    languageDialog(f)->close();
    QApplication::processEvents();
    menuAction(f, "Sprache_English")->trigger();
    menuAction(f, "Beenden")->trigger();
    const QString written = QString::fromUtf8(testfiles::read(path("marlune.cfg")));
    EXPECT_TRUE(written.startsWith("[Marlune]\r\n"));
    EXPECT_TRUE(written.contains("\r\nSprache=1000\r\n"));
    EXPECT_FALSE(written.contains("Debug"));
}

// Asking the store takes a D-Bus round trip and loads its libraries: the
// start-up asks only once the window is shown, and still before anything
// else can use or change the password.
TEST_F(Configuration, TheCredentialStoreIsAskedOnceTheWindowIsShown)
{
    testfiles::write(path("marlune.cfg"),
                     configText({"[Marlune]", "IP=127.0.0.3", "UserID=box", "PW=", "Path=/boot/", "PathSettings1=",
                                 "PathSettings2=", "PathSettings3=", "Datei1=", "Datei2=", "Datei3=", "Datei4=",
                                 "Sprache=0"}));
    QList<bool> reads;
    QString kept = QStringLiteral("geheim");
    makePasswordStore = [&] { return std::make_unique<WatchingStore>(form, reads, kept); };
    MainWindow &f = start();
    EXPECT_EQ(reads, QList<bool>{true});
    EXPECT_EQ(f.connectionSettings().PW(), "geheim");

    f.close();
    EXPECT_EQ(kept, "geheim");
    EXPECT_TRUE(testfiles::read(path("marlune.cfg")).contains("\r\nPW=\r\n"));
}

// A configuration that cannot be written - here a folder stands where the
// file belongs - is not saved, and "speichern" says so with the reason.
TEST_F(Configuration, ASettingsFileThatCannotBeWrittenIsSaid)
{
    ASSERT_TRUE(QDir().mkpath(path("marlune.cfg")));
    MainWindow &f = start();
    prompts.clear();
    connectionDialog(f)->findChild<QPushButton *>("Command1")->click();
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString told = prompts.messages().first();
    const QString head = text(10500).section("%1", 0, 0);
    EXPECT_TRUE(told.startsWith(head)) << qPrintable(told);
    EXPECT_TRUE(told.contains("marlune.cfg")) << qPrintable(told);
    EXPECT_TRUE(QFileInfo(path("marlune.cfg")).isDir());
}
