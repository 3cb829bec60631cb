#pragma once

#include "app/recentfiles.h"
#include "base/connectionsettings.h"
#include "base/prompter.h"
#include "base/programplaces.h"
#include "base/windowworkfolder.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class SavedBoxes;
class QEvent;
class QLabel;
class QTimer;
class QMenu;
class QPushButton;
class BootLogoPage;
class ChannelListPage;
class ChannelListWindow;
class AboutDialog;
class LanguageDialog;
class ReadmeWindow;
class LcdPage;
class LightTab;
class FtpClient;
class ConfigFile;
struct TransferContext;
class DialogFolders;
class StateFile;
class ConnectionDialog;
class PasswordStore;
class StateFile;
class Pinger;
class TabPage;
class TabPages;
class QTranslator;
class QUrl;

// What the main window is started with; the tests give it a temporary
// program folder and scripted prompts.
struct MainWindowSetup
{
    QString programDir;
    // The executable's base name ("Marlune"); names the configuration file.
    QString executableName = QStringLiteral("Marlune");
    Prompter *prompter = nullptr;
    // Command-line arguments after the program name.
    QStringList arguments;
    // Where the FTP password is kept besides the configuration file; null
    // takes the desktop's credential store. The tests keep it in the file
    // or in a store of their own.
    std::function<std::unique_ptr<PasswordStore>()> makePasswordStore;
    // The ping of the settings dialog; null pings for real.
    std::function<std::unique_ptr<Pinger>()> makePinger;
    // Hands a file to the desktop's handler for its type (the read-me) and
    // does not wait; false when nothing could be started. Null uses
    // QDesktopServices::openUrl.
    std::function<bool(const QUrl &)> openUrl;
    // Starts a program without arguments and without waiting (Tessel);
    // false when it could not be started. Null uses QProcess::startDetached.
    std::function<bool(const QString &program)> startDetached;
};

// Marlune's main window: menus, the tab strip and its pages. The
// pages and dialogs get the few services each uses (texts, prompts, busy
// state, places) from it through their constructors.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const MainWindowSetup &setup);
    ~MainWindow() override;

    // Runs the start-up steps and shows the window, or the language
    // chooser on a first start.
    void startUp();
    void shutDown();

    void loadConfig();
    void saveConfig();
    void openByContent(const QString &path);
    void showRecentFiles();
    void applyLanguage();
    void showTabPage(int index);

    // Catalogue text of the German number id in the current language.
    QString catalogueText(int id) const;
    Prompter &prompter() { return *m_prompter; }
    // The folder of the running executable.
    QString programDir() const { return m_programDir; }
    // This window's working files (see base/windowworkfolder.h).
    QString workDir() const { return m_workFolder.path(); }
    QString workFile(const QString &name) const { return workDir() + u'/' + name; }
    QString dialogFolder(const QString &kind) const;
    void rememberDialogFolder(const QString &kind, const QString &chosenFile);
    void addRecentFile(const QString &path);
    bool debugMode() const { return m_debugMode; }
    // The offset of the current language (base/languages.h).
    int languageOffset() const { return m_language; }
    // Also the connection settings of the transfers.
    ConnectionSettings &connectionSettings();
    void lockControls();
    void unlockControls();
    // True between lockControls and unlockControls.
    bool isBusy() const { return m_busy; }
    // Let pending window events run once.
    void processEvents();
    // The status line of the boot-logo page; "" clears it.
    void setStatusText(const QString &text);

    QString configFilePath() const;
    static QString captionForVersion(int major, int minor, int patch);

    void showBoxName();
    // The one FTP client; null before start-up, after the exit, or when it
    // could not be created.
    FtpClient *ftp() const { return m_ftp.get(); }
    // What the transfers of the pages and dialogs run with.
    TransferContext transferContext();
    const RecentFiles &recentFiles() const { return m_recent; }
    RecentFiles &recentFiles() { return m_recent; }

signals:
    // applyLanguage has put the menus and pages into the current language;
    // the parts that plug in later (the settings dialog, the about box, the
    // box's name) follow.
    void languageChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What the configuration file reads into and writes from.
    class SettingsPlaces;
    // The window's texts, places, busy state, recent list and debug mode as
    // the pages and loaders see them.
    class Services;

    void showText(int id, PromptIcon icon);
    QString programFile(const QString &name) const { return m_programDir + u'/' + name; }

    void buildMenus();
    void buildPages();
    void installDrops();
    void fitTabCaptions();
    void applyWindowIcon();
    void setControlsEnabled(bool enabled);
    void buildTransferProgress();
    void showTransferProgress();
    bool letThroughWhileBusy(QObject *target, QEvent *event);
    void openRecentFile(int number);
    void openChosenFile();
    void chooseLanguage(int language);
    void showAbout();
    void showReadme();
    void showReadmeHere(const QString &path, const QString &reason);
    void startTessel();
    void showChannelLists();
    void applyAboutTexts();
    void applyQtTexts();

    QString m_programDir;
    QString m_executableName;
    ProgramPlaces m_places;
    // Apart from any other window's, so that its start-up leaves them be.
    WindowWorkFolder m_workFolder;
    std::function<bool(const QUrl &)> m_openUrl;
    std::function<bool(const QString &)> m_startDetached;
    // Every prompt of the window goes through m_promptWatch, which tells the
    // window while one is open.
    class PromptWatch;
    std::unique_ptr<PromptWatch> m_promptWatch;
    int m_promptsOpen = 0;
    Prompter *m_prompter;
    QStringList m_arguments;
    RecentFiles m_recent;
    bool m_ending = false;
    bool m_busy = false;
    // A close request that came while busy; honoured at unlockControls.
    bool m_closePending = false;
    int m_language = 0;
    bool m_debugMode = false;
    std::unique_ptr<FtpClient> m_ftp;
    std::unique_ptr<ConfigFile> m_config;
    std::unique_ptr<SettingsPlaces> m_settingsPlaces;
    std::unique_ptr<Services> m_services;
    // Small things remembered between runs beside the configuration file.
    std::unique_ptr<StateFile> m_state;
    std::unique_ptr<DialogFolders> m_dialogFolders;
    // How to reach the box; the connection dialog shows and edits it.
    ConnectionSettings m_connectionSettings = ConnectionSettings::designedDefaults();
    ConnectionDialog *m_connectionDialog = nullptr;
    // Beside the menus while a transfer runs: its progress and Cancel.
    QWidget *m_transferBox = nullptr;
    QLabel *m_transferProgress = nullptr;
    QLabel *m_boxName = nullptr;
    int m_menusEnd = 0; // where the menus end when nothing else needs room
    std::unique_ptr<SavedBoxes> m_boxes;
    QPushButton *m_cancelTransfer = nullptr;
    QTimer *m_progressTimer = nullptr;

    LightTab *m_tabStrip = nullptr;
    LcdPage *m_lcdPage = nullptr;
    BootLogoPage *m_bootLogoPage = nullptr;
    ChannelListPage *m_channelListPage = nullptr;
    // The pages in tab order.
    TabPages *m_pages = nullptr;
    QPointer<LanguageDialog> m_languageDialog;
    QPointer<AboutDialog> m_aboutDialog;
    QPointer<ReadmeWindow> m_readmeWindow;
    QPointer<ChannelListWindow> m_channelListWindow;
    QSet<const QWidget *> m_dropBlockers;

    // The menus and items the window works with itself.
    struct Menus
    {
        QMenu *settings = nullptr;
        QAction *openFile = nullptr;
        QAction *quit = nullptr;
        QAction *connectionSettings = nullptr;
        QAction *tessel = nullptr;
        QAction *backups = nullptr;
        QAction *backUpWholeBox = nullptr;
        QAction *channelLists = nullptr;
        QAction *readme = nullptr;
        QAction *about = nullptr;
        // Around the recent files, shown only with them.
        QAction *recentSeparators[2] = {};
        // One per row of allLanguages(), in its order.
        std::vector<QAction *> languages;
        // The captions that follow the language, with their text ids.
        std::vector<std::pair<QAction *, int>> texts;
    } m_menu;
    QAction *m_recentFileActions[RecentFiles::Count] = {};
    // Qt's own texts (file dialogs, Yes/No) in the window's language.
    std::unique_ptr<QTranslator> m_qtTexts;
};
