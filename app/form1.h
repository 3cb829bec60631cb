#pragma once

#include "app/recentfiles.h"
#include "app/shell.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class BootLogoPage;
class ChannelListPage;
class FrmLanguage;
class LcdPage;
class LightTab;
class cFTP;

// What the main window is started with; the tests give it a temporary
// program folder and scripted prompts.
struct Form1Setup
{
    QString programDir;
    // The executable's base name ("Marlune"); names the configuration file.
    QString executableName = QStringLiteral("Marlune");
    Prompter *prompter = nullptr;
    // Command-line arguments after the program name.
    QStringList arguments;
};

// Marlune's main window: menus, the tab strip and the three pages. It is
// the Shell through which the pages reach prompts, texts and the busy state.
class Form1 : public QMainWindow, public Shell
{
    Q_OBJECT

public:
    explicit Form1(const Form1Setup &setup);
    ~Form1() override;

    // Runs the start-up steps and shows the window, or the language
    // chooser on a first start.
    void startUp();
    void Program_end();

    void File_open(const QString &path);
    void Recent_show();
    void Sprache_setzen();
    void AfterTabChange(int index);

    // Shell
    QString Text_load(int id) const override;
    Prompter &prompter() override { return *m_prompter; }
    QString programDir() const override { return m_programDir; }
    void Recent_add(const QString &path) override;
    bool debugMode() const override { return DebugMode; }
    void Controls_lock() override { setControlsEnabled(false); }
    void Controls_unlock() override { setControlsEnabled(true); }
    void processEvents() override;
    void setStatusText(const QString &text) override;

    QString configFilePath() const;
    static QString captionForVersion(int major, int minor, int patch);

    LightTab *lightTab1() const { return m_lightTab1; }
    LcdPage *lcdPage() const { return m_lcdPage; }
    BootLogoPage *bootLogoPage() const { return m_bootLogoPage; }
    ChannelListPage *channelListPage() const { return m_channelListPage; }
    QWidget *frame7(int index) const { return m_frame7[index]; }
    FrmLanguage *frmLanguage() const;
    QAction *menuAction(const QString &name) const;
    QAction *mnuRecent(int number) const { return m_mnuRecent[number - 1]; }
    // The one FTP client; null before start-up, after the exit, or when it
    // could not be created.
    cFTP *ftp() const { return m_ftp.get(); }
    const RecentFiles &recentFiles() const { return m_recent; }
    RecentFiles &recentFiles() { return m_recent; }

    // Public state of the window, as the other parts know it.
    int Language = 0;
    bool DebugMode = false;

    // Hooks for parts that plug in later: the connection settings dialog and
    // the about box take their captions from Sprache_setzen, and the exit
    // closes them.
    std::vector<std::function<void()>> languageListeners;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildPages();
    void installDrops();
    void setControlsEnabled(bool enabled);
    void mnuRecent_Click(int number);
    void Datei_oeffnen_Click();
    void chooseLanguage(int language);

    QString m_programDir;
    QString m_executableName;
    Prompter *m_prompter;
    QStringList m_arguments;
    RecentFiles m_recent;
    bool m_ending = false;
    std::unique_ptr<cFTP> m_ftp;

    LightTab *m_lightTab1 = nullptr;
    LcdPage *m_lcdPage = nullptr;
    BootLogoPage *m_bootLogoPage = nullptr;
    ChannelListPage *m_channelListPage = nullptr;
    QWidget *m_frame7[3] = {};
    QPointer<FrmLanguage> m_frmLanguage;
    QSet<const QWidget *> m_dropBlockers;

    QMap<QString, QAction *> m_actions;
    QMap<QString, QMenu *> m_menus;
    QAction *m_mnuRecent[RecentFiles::Count] = {};
};
