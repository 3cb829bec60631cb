#include "app/mainwindow.h"

#include "ui/droprouter.h"
#include "app/fileopen.h"
#include "app/backupswindow.h"
#include "channels/channellistwindow.h"
#include "app/desktop/appicon.h"
#include "app/aboutdialog.h"
#include "app/languagedialog.h"
#include "app/readmewindow.h"
#include "bootlogo/bootlogopage.h"
#include "bootlogo/mediaplayer.h"
#include "base/savedboxes.h"
#include "base/busystate.h"
#include "base/debugswitch.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "base/catalogue.h"
#include "base/configfile.h"
#include "base/configplaces.h"
#include "base/keychainpasswordstore.h"
#include "base/languages.h"
#include "base/statefile.h"
#include "base/busywait.h"
#include "base/fileaccess.h"
#include "base/dialogfolders.h"
#include "base/filedialogs.h"
#include "lcd/lcdpage.h"
#include "lcd/lcdpicture.h"
#include "ui/lighttab.h"
#include "ui/tabpages.h"
#include "box/ftpclient.h"
#include "box/transfercontext.h"
#include "box/transferframe.h"
#include "bootlogo/bootlogocontext.h"
#include "app/channellistpage.h"
#include "app/connectiondialog.h"
#include "box/pinger.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int ClientWidth = 473;
constexpr int ClientHeight = 233;

// The boot-logo pipeline's working files, all in the program folder.
const char *const WorkingFiles[] = {"fbtemp.tmp", "mpeg-1.par", "jpglogo.tmp", "bmplogo.tmp", "jpgtemp.tmp"};

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(drawMarluneIcon(size)));
    return icon;
}

// Gives each item of a menu (or of the menu bar) an access key of its own
// caption, in the order they stand: the first free initial of a word,
// else the first free letter or digit. Most captions come from the
// catalogue without marks, so the keys follow the language; a caption that
// brings its own mark keeps it while its letter is free. The recent files
// carry their number.
void assignAccessKeys(const QList<QAction *> &actions)
{
    QSet<QChar> used;
    QList<QAction *> rest;
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        if (action->objectName().startsWith(QLatin1String("mnuRecent("))) {
            if (action->text().size() > 1)
                used.insert(action->text().at(1));
            continue;
        }
        const QString text = action->text();
        const qsizetype mark = text.indexOf(u'&');
        if (mark >= 0 && mark + 1 < text.size() && text.at(mark + 1) != u'&'
            && !used.contains(text.at(mark + 1).toLower())) {
            used.insert(text.at(mark + 1).toLower());
            if (QMenu *menu = action->menu())
                assignAccessKeys(menu->actions());
            continue;
        }
        rest << action;
    }
    for (QAction *action : rest) {
        QString caption = action->text();
        caption.remove(u'&');
        int at = -1;
        for (int pass = 0; pass < 2 && at < 0; ++pass)
            for (int i = 0; i < caption.size() && at < 0; ++i) {
                const QChar c = caption.at(i);
                const bool initial = i == 0 || !caption.at(i - 1).isLetterOrNumber();
                if ((pass == 1 || initial) && (c.isLetterOrNumber() || caption.size() == 1)
                    && !used.contains(c.toLower()))
                    at = i;
            }
        if (at >= 0) {
            used.insert(caption.at(at).toLower());
            caption.insert(at, u'&');
        }
        action->setText(caption);
        if (QMenu *menu = action->menu())
            assignAccessKeys(menu->actions());
    }
}

} // namespace

class MainWindow::SettingsPlaces : public ConfigPlaces
{
public:
    explicit SettingsPlaces(MainWindow &window) : m_window(window) {}

    ConnectionSettings &connectionSettings() override { return m_window.connectionSettings(); }
    QString recentFile(int index) const override { return m_window.m_recent.slot(index); }
    void setRecentFile(int index, const QString &path) override { m_window.m_recent.setSlot(index, path); }
    void showRecentFiles() override { m_window.showRecentFiles(); }
    qint16 language() const override { return qint16(m_window.m_language); }
    void setLanguage(qint16 language) override { m_window.m_language = language; }
    bool debugMode() const override { return m_window.m_debugMode; }
    void setDebugMode(bool on) override { m_window.m_debugMode = on; }
    QString caption() const override { return m_window.windowTitle(); }
    void setCaption(const QString &caption) override { m_window.setWindowTitle(caption); }

private:
    MainWindow &m_window;
};

class MainWindow::Services : public Texts, public WorkPlaces, public BusyState, public RecentList, public DebugSwitch
{
public:
    explicit Services(MainWindow &window) : m_window(window) {}

    QString catalogueText(int id) const override { return m_window.catalogueText(id); }
    QString workDir() const override { return m_window.workDir(); }
    QString dialogFolder(const QString &kind) const override { return m_window.dialogFolder(kind); }
    void rememberDialogFolder(const QString &kind, const QString &chosenFile) override
    {
        m_window.rememberDialogFolder(kind, chosenFile);
    }
    void lockControls() override { m_window.lockControls(); }
    void unlockControls() override { m_window.unlockControls(); }
    void processEvents() override { m_window.processEvents(); }
    void setStatusText(const QString &text) override { m_window.setStatusText(text); }
    void addRecentFile(const QString &path) override { m_window.addRecentFile(path); }
    bool debugMode() const override { return m_window.debugMode(); }

private:
    MainWindow &m_window;
};

// The window's prompter: while a message or question is open, no transfer
// moves, so the progress and Cancel beside the menus step aside.
class MainWindow::PromptWatch : public Prompter
{
public:
    PromptWatch(MainWindow &window, Prompter &prompter) : m_window(window), m_prompter(prompter) {}

    void message(const QString &title, const QString &text, PromptIcon icon) override
    {
        // The user closed the window during a transfer: it ends without a
        // word and the window goes.
        if (m_window.m_closePending)
            return;
        const Open open(m_window);
        m_prompter.message(title, text, icon);
    }
    bool question(const QString &title, const QString &text, PromptIcon icon) override
    {
        const Open open(m_window);
        return m_prompter.question(title, text, icon);
    }
    bool questionDefaultNo(const QString &title, const QString &text, PromptIcon icon) override
    {
        const Open open(m_window);
        return m_prompter.questionDefaultNo(title, text, icon);
    }
    QString input(const QString &title, const QString &prompt, const QString &defaultText) override
    {
        const Open open(m_window);
        return m_prompter.input(title, prompt, defaultText);
    }
    QString openFile(const FileDialogRequest &request) override
    {
        const Open open(m_window);
        return m_prompter.openFile(request);
    }
    QString saveFile(const FileDialogRequest &request) override
    {
        const Open open(m_window);
        return m_prompter.saveFile(request);
    }

private:
    struct Open
    {
        explicit Open(MainWindow &w) : window(w)
        {
            ++window.m_promptsOpen;
            window.showTransferProgress();
        }
        ~Open()
        {
            --window.m_promptsOpen;
            window.showTransferProgress();
        }
        MainWindow &window;
    };

    MainWindow &m_window;
    Prompter &m_prompter;
};

MainWindow::MainWindow(const MainWindowSetup &setup)
    : m_programDir(setup.programDir)
    , m_executableName(setup.executableName)
    , m_places(setup.programDir)
    , m_workFolder(m_places.workDir())
    , m_openUrl(setup.openUrl)
    , m_startDetached(setup.startDetached)
    , m_promptWatch(std::make_unique<PromptWatch>(*this, *setup.prompter))
    , m_prompter(m_promptWatch.get())
    , m_arguments(setup.arguments)
{
    m_services = std::make_unique<Services>(*this);
    showNormalPointerDuringPrompts();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Marlune"));
    // The fixed layout is measured for a small dialog font, and frames carry
    // their caption on the border line.
    setStyleSheet(QStringLiteral(
        "QWidget { font-family: 'Liberation Sans', Arial, 'DejaVu Sans Condensed'; font-size: 11px; }"
        "QGroupBox { border: 2px groove palette(mid); margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildMenus();
    buildTransferProgress();
    buildPages();
    installDrops();
    // The LCD editor's menu, before the settings menu; the LCD page fills it.
    auto *editMenu = new QMenu(QStringLiteral("Bearbeiten"), this);
    editMenu->setObjectName(QStringLiteral("Bearbeiten"));
    menuBar()->insertMenu(m_menu.settings->menuAction(), editMenu);
    m_lcdPage->fillEditMenu(editMenu);
    m_state = std::make_unique<StateFile>(m_places.configDir() + u'/' + StateFile::fileName());
    m_lcdPage->setStateFile(m_state.get());
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());

    std::unique_ptr<PasswordStore> passwords = setup.makePasswordStore
        ? setup.makePasswordStore()
        : std::make_unique<KeychainPasswordStore>(configFilePath());
    m_config = std::make_unique<ConfigFile>(m_places.configDir(), m_executableName, std::move(passwords));
    m_settingsPlaces = std::make_unique<SettingsPlaces>(*this);
    m_dialogFolders = std::make_unique<DialogFolders>(m_state.get(), DialogFolders::firstFolder(m_places));

    // The connection settings dialog lives, hidden, for the whole run.
    m_connectionDialog = new ConnectionDialog(m_connectionSettings, transferContext(),
                                              setup.makePinger ? setup.makePinger() : nullptr, this);
    connect(m_connectionDialog, &ConnectionDialog::saveRequested, this, &MainWindow::saveConfig);
    connect(m_connectionDialog, &ConnectionDialog::loadRequested, this, &MainWindow::loadConfig);
    // Every other box's password has an entry of its own beside the
    // current one's.
    const auto makeStore = setup.makePasswordStore;
    const QString configPath = configFilePath();
    m_boxes = std::make_unique<SavedBoxes>(
        m_places.configDir() + u'/' + SavedBoxes::fileName(),
        [makeStore, configPath](const QString &name) -> std::unique_ptr<PasswordStore> {
            if (makeStore)
                return nullptr; // a test's single store holds the current box's only
            return std::make_unique<KeychainPasswordStore>(configPath + QStringLiteral("#box=") + name);
        });
    m_connectionDialog->setSavedBoxes(m_boxes.get());
    connect(m_connectionDialog, &ConnectionDialog::boxChanged, this, [this] {
        saveConfig();
        showBoxName();
    });
    connect(this, &MainWindow::languageChanged, this, &MainWindow::showBoxName);
    connect(this, &MainWindow::languageChanged, m_connectionDialog, &ConnectionDialog::applyTexts);
    connect(m_menu.connectionSettings, &QAction::triggered, this, [this] {
        // A running transfer reads these fields; they are not reloaded under it.
        if (m_busy)
            return;
        loadConfig();
        m_connectionDialog->showFromMenu();
    });

    connect(this, &MainWindow::languageChanged, this, &MainWindow::applyAboutTexts);
    connect(m_menu.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_menu.readme, &QAction::triggered, this, &MainWindow::showReadme);
    connect(m_menu.tessel, &QAction::triggered, this, &MainWindow::startTessel);
    // Both use the connection and the settings fields of the transfers.
    connect(m_menu.backups, &QAction::triggered, this, [this] {
        if (!m_busy)
            (new BackupsWindow(transferContext(), m_places.workDir(), m_programDir, m_openUrl, this))->show();
    });
    connect(m_menu.backUpWholeBox, &QAction::triggered, this, [this] {
        if (!m_busy)
            backUpWholeBox(transferContext());
    });
    connect(m_menu.channelLists, &QAction::triggered, this, &MainWindow::showChannelLists);
    connect(m_channelListPage, &ChannelListPage::channelListsRequested, this, &MainWindow::showChannelLists);
}

MainWindow::~MainWindow()
{
    setBusyInputGate({});
    // It words its captions with this window's texts, which go before the
    // child windows do.
    delete m_channelListWindow.data();
    // The about box is a window of its own, not a child of this one.
    if (m_aboutDialog) {
        m_aboutDialog->disconnect(this);
        delete m_aboutDialog.data();
    }
}

QString MainWindow::captionForVersion(int major, int minor, int patch)
{
    return QStringLiteral("Marlune V%1.%2%3").arg(major).arg(minor).arg(patch);
}

void MainWindow::buildMenus()
{
    // textId: the catalogue text of its caption in each language; 0 keeps
    // the caption it is made with.
    auto action = [this](QMenu *menu, const QString &name, const QString &caption, int textId = 0) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        if (textId)
            m_menu.texts.emplace_back(a, textId);
        return a;
    };
    auto menu = [this](QMenu *parent, const QString &name, const QString &caption, int textId = 0) {
        QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(name);
        if (textId)
            m_menu.texts.emplace_back(m->menuAction(), textId);
        return m;
    };
    auto separator = [](QMenu *menu, const QString &name) {
        QAction *s = menu->addSeparator();
        s->setObjectName(name);
        return s;
    };

    QMenu *fileMenu = menu(nullptr, QStringLiteral("Datei"), QStringLiteral("Datei"), 10000);
    m_menu.openFile = action(fileMenu, QStringLiteral("Datei_öffnen"), QStringLiteral("Datei öffnen"), 10001);
    connect(m_menu.openFile, &QAction::triggered, this, &MainWindow::openChosenFile);
    m_menu.recentSeparators[0] = separator(fileMenu, QStringLiteral("Trennzeichen"));
    for (int i = 1; i <= RecentFiles::Count; ++i) {
        QAction *recent = action(fileMenu, QStringLiteral("mnuRecent(%1)").arg(i), QString());
        connect(recent, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        m_recentFileActions[i - 1] = recent;
    }
    m_menu.recentSeparators[1] = separator(fileMenu, QStringLiteral("Trennzeichen2"));
    m_menu.quit = action(fileMenu, QStringLiteral("Beenden"), QStringLiteral("Beenden"), 10002);
    connect(m_menu.quit, &QAction::triggered, this, [this] { close(); });

    m_menu.settings = menu(nullptr, QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen"), 10003);
    m_menu.connectionSettings =
        action(m_menu.settings, QStringLiteral("FTP_Einstellung"), QStringLiteral("FTP Einstellung"), 10004);
    QMenu *languageMenu = menu(m_menu.settings, QStringLiteral("Sprache"), QStringLiteral("Sprache"), 10005);
    // One language at a time: radio items of one group.
    auto *languageGroup = new QActionGroup(languageMenu);
    languageGroup->setExclusive(true);
    for (const Language &language : allLanguages()) {
        // Each language by its own name, whichever is shown.
        QAction *a = action(languageMenu, QString::fromLatin1(language.menuObjectName), QString::fromUtf8(language.name));
        a->setCheckable(true);
        languageGroup->addAction(a);
        const int offset = language.offset;
        connect(a, &QAction::triggered, this, [this, offset] { chooseLanguage(offset); });
        m_menu.languages.push_back(a);
    }

    QMenu *extras = menu(nullptr, QStringLiteral("Extras"), QStringLiteral("Extras"), 10006);
    m_menu.tessel = action(extras, QStringLiteral("Tessel"), QStringLiteral("Tessel"));
    m_menu.backups = action(extras, QStringLiteral("Sicherungen"), QStringLiteral("Sicherungen..."), 10703);
    m_menu.backUpWholeBox = action(extras, QStringLiteral("Box_sichern"), QStringLiteral("Ganze Box sichern"), 10704);
    m_menu.channelLists = action(extras, QStringLiteral("Kanallisten"), QStringLiteral("Kanallisten..."), 10800);

    QMenu *info = menu(nullptr, QStringLiteral("Infomenü"), QStringLiteral("?"));
    m_menu.readme = action(info, QStringLiteral("Readme"), QStringLiteral("Readme"), 10129);
    m_menu.about = action(info, QStringLiteral("About"), QStringLiteral("Info über Marlune"), 10007);

    m_menu.openFile->setShortcut(QKeySequence::Open);
    m_menu.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_menu.readme->setShortcut(QKeySequence(Qt::Key_F1));

    for (QAction *hidden : {m_menu.recentSeparators[0], m_menu.recentSeparators[1], m_menu.readme})
        hidden->setVisible(false);
    for (QAction *recent : m_recentFileActions)
        recent->setVisible(false);
}

void MainWindow::buildPages()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    m_tabStrip = new LightTab(client);
    m_tabStrip->setObjectName(QStringLiteral("LightTab1"));
    m_tabStrip->setGeometry(8, 0, 457, 225);

    const TransferContext transfers = transferContext();
    Services &services = *m_services;
    m_lcdPage = new LcdPage(transfers, services, client);
    const BootLogoContext boot{services, *m_prompter, services, services, services, services, m_programDir};
    m_bootLogoPage = new BootLogoPage(transfers, boot, client);
    m_channelListPage = new ChannelListPage(transfers, client);
    // The tabs in their order.
    m_pages = new TabPages(*m_tabStrip, {m_lcdPage, m_bootLogoPage, m_channelListPage});
    for (int i = 0; i < m_pages->count(); ++i) {
        // Outside the visible area until the page switch places them.
        m_pages->page(i)->setObjectName(QStringLiteral("Frame7(%1)").arg(i));
        m_pages->page(i)->setGeometry(ClientWidth + 10, 0, 437, 195);
        m_pages->page(i)->hide();
    }
}

void MainWindow::installDrops()
{
    m_dropBlockers = {m_tabStrip};
    const auto fileOpen = [this](const QString &path) { openByContent(path); };
    DropRouter::install(centralWidget(), fileOpen, &m_dropBlockers);
    for (TabPage *page : m_pages->pages())
        page->installDrops(fileOpen, m_dropBlockers);
}

TransferContext MainWindow::transferContext()
{
    Services &services = *m_services;
    return TransferContext{services,
                           *m_prompter,
                           services,
                           services,
                           [this] { return m_ftp.get(); },
                           [this] { return &connectionSettings(); },
                           m_places.workDir()};
}

void MainWindow::showText(int id, PromptIcon icon)
{
    ::showText(*m_prompter, *m_services, id, icon);
}

QString MainWindow::catalogueText(int id) const
{
    return ::catalogueText(id, m_language);
}

QString MainWindow::configFilePath() const
{
    return m_places.configDir() + u'/' + m_executableName.toLower() + QLatin1String(".cfg");
}

ConnectionSettings &MainWindow::connectionSettings()
{
    return m_connectionSettings;
}

namespace {

// The settings dialog reloads the file for the connection fields alone:
// the language, the recent files and debug mode in force are what the
// window shows, whatever the file (saved at the end) still says.
class ConnectionOnlyPlaces : public ConfigPlaces
{
public:
    explicit ConnectionOnlyPlaces(ConfigPlaces &window) : m_window(window) {}

    ConnectionSettings &connectionSettings() override { return m_window.connectionSettings(); }
    QString recentFile(int index) const override { return m_window.recentFile(index); }
    void setRecentFile(int, const QString &) override {}
    void showRecentFiles() override {}
    qint16 language() const override { return m_window.language(); }
    void setLanguage(qint16) override {}
    bool debugMode() const override { return m_window.debugMode(); }
    void setDebugMode(bool) override {}
    QString caption() const override { return m_window.caption(); }
    void setCaption(const QString &) override {}

private:
    ConfigPlaces &m_window;
};

} // namespace

void MainWindow::loadConfig()
{
    ConnectionOnlyPlaces places(*m_settingsPlaces);
    m_config->loadConfig(places);
}

void MainWindow::saveConfig()
{
    QString reason;
    if (!m_config->saveConfig(*m_settingsPlaces, &reason))
        showMessage(*m_prompter, catalogueText(10500).arg(QDir::toNativeSeparators(m_config->path()), reason),
                    PromptIcon::Error);
}

void MainWindow::processEvents()
{
    QCoreApplication::processEvents();
}

void MainWindow::setStatusText(const QString &text)
{
    m_bootLogoPage->setStatusText(text);
}

void MainWindow::startUp()
{
    // Each step on its own: a step that fails leaves the next one to run.
    setWindowTitle(captionForVersion(MARLUNE_VERSION_MAJOR, MARLUNE_VERSION_MINOR, MARLUNE_VERSION_PATCH));

    // Loads nothing yet: libcurl is opened by the first transfer.
    m_ftp = createFtpClient();

    m_lcdPage->logo().clear();
    m_lcdPage->refresh();

    // The password of a bare "PW=" comes from the credential store once the
    // window is shown.
    m_config->loadConfig(*m_settingsPlaces, ConfigFile::StoredPassword::ReadLater);

    m_bootLogoPage->mediaPlayer()->setFileName(QString());
    removeIfPresent(workFile(QStringLiteral("fbtemp.tmp")));

    const QString startLogo = programFile(QStringLiteral("logo-lcd"));
    if (QFileInfo::exists(startLogo))
        m_lcdPage->loadLcdLogo(startLogo, true);
    // The logo the program starts with is no step of the user's.
    m_lcdPage->forgetHistory();

    m_tabStrip->setActiveTab(0);
    fitTabCaptions();

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    if (m_config->isMissingOrEmpty()) {
        hide();
        applyWindowIcon(); // the chooser shows its parent's icon
        m_languageDialog = new LanguageDialog(this);
        connect(m_languageDialog, &LanguageDialog::confirmed, this, [this](int language) {
            m_language = language;
            applyLanguage();
            show();
        });
        m_languageDialog->show();
    } else {
        show();
        applyWindowIcon();
    }

    applyLanguage();
    // Before anything can prompt: its wait lets the window paint, but takes
    // no input, so nobody can have typed into the field meanwhile.
    m_config->loadPassword(*m_settingsPlaces);

    QString commandLine = m_arguments.join(u' ');
    commandLine.remove(u'"');
    if (!commandLine.isEmpty())
        openByContent(commandLine);
}

// Only once the window is mapped (show() waits for the X server): painting
// the seven sizes and handing them to the window system cost more than
// anything else the window adds to a bare one, and the icon need not be
// there before the window itself.
void MainWindow::applyWindowIcon()
{
    const QIcon icon = programIcon();
    setWindowIcon(icon);
    m_connectionDialog->setWindowIcon(icon);
}

void MainWindow::fitTabCaptions()
{
    // The blanks that widen the tabs are measured for Arial; other fonts
    // need a smaller size for the tabs to fit the strip.
    for (int pixels = 11; pixels >= 7; --pixels) {
        m_tabStrip->setStyleSheet(QStringLiteral("LightTab { font-size: %1px; }").arg(pixels));
        m_tabStrip->ensurePolished();
        if (m_tabStrip->captionsFit())
            return;
    }
}

void MainWindow::showTabPage(int index)
{
    m_pages->show(index);
}

void MainWindow::openByContent(const QString &path)
{
    // The busy work owns the pages and their working files until it ends:
    // a load from any way in (drop, recent menu, command line) waits for
    // nothing and changes nothing.
    if (path.isEmpty() || m_busy)
        return;
    // The first bytes decide; a pipe or a device is refused, never waited on.
    const std::optional<QByteArray> head = readFileHead(path, ClassifyFileHeadBytes);
    if (!head || head->isEmpty()) {
        showText(10063, PromptIcon::Error);
        return;
    }

    if (classifyFile(*head) == OpenTarget::BootLogo) {
        m_pages->select(m_bootLogoPage);
        processEvents();
        // The loader enters the file into the recent list.
        m_bootLogoPage->loadBootLogo(path);
    } else {
        m_pages->select(m_lcdPage);
        processEvents();
        m_lcdPage->loadLcdLogo(path, false);
    }
}

void MainWindow::addRecentFile(const QString &path)
{
    m_recent.add(path);
    showRecentFiles();
}

void MainWindow::showRecentFiles()
{
    for (int i = 1; i <= RecentFiles::Count; ++i) {
        const QString caption = RecentFiles::caption(m_recent.slot(i));
        // A "&" in a file name is a letter, not a shortcut mark.
        // Its number is its access key.
        m_recentFileActions[i - 1]->setText(QStringLiteral("&%1 ").arg(i)
                                    + QString(caption).replace(u'&', QLatin1String("&&")));
        m_recentFileActions[i - 1]->setVisible(!caption.isEmpty());
    }
    const bool any = m_recentFileActions[0]->isVisible();
    for (QAction *separator : m_menu.recentSeparators)
        separator->setVisible(any);
}

void MainWindow::openRecentFile(int number)
{
    // The busy work owns the pages and their files until it ends.
    if (m_busy)
        return;
    const QString path = m_recent.slot(number);
    if (QFileInfo::exists(path))
        openByContent(path);
    else
        showText(10117, PromptIcon::Error);
}

void MainWindow::openChosenFile()
{
    if (m_busy)
        return;
    const FileFilter filter{QStringLiteral("Logo (*.*)"), {QStringLiteral("*.*")}};
    const QString path = chooseFileToOpen(prompter(), {filter}, dialogFolder(FileKind::Pictures));
    rememberDialogFolder(FileKind::Pictures, path);
    if (!path.isEmpty())
        openByContent(path);
}

void MainWindow::chooseLanguage(int language)
{
    // The texts of a running transfer's messages stay in one language.
    if (m_busy) {
        applyLanguage(); // keeps the check marks on the language in force
        return;
    }
    m_language = language;
    applyLanguage();
}

void MainWindow::applyLanguage()
{
    const std::vector<Language> &languages = allLanguages();
    for (size_t i = 0; i < languages.size(); ++i)
        m_menu.languages[i]->setChecked(m_language == languages[i].offset);

    for (const auto &[action, textId] : m_menu.texts)
        action->setText(catalogueText(textId));

    const Language *language = findLanguage(m_language);
    m_menu.readme->setVisible(language && QFileInfo::exists(programFile(QString::fromUtf8(language->readmeFile))));
    // After the pages, whose menus take their captions from them.
    for (TabPage *page : m_pages->pages())
        page->applyTexts();
    assignAccessKeys(menuBar()->actions());
    applyQtTexts();

    emit languageChanged();
}

void MainWindow::applyQtTexts()
{
    const Language *language = findLanguage(m_language);
    const char *translation = language ? language->qtTranslation : nullptr;
    if (m_qtTexts)
        QCoreApplication::removeTranslator(m_qtTexts.get());
    m_qtTexts.reset();
    if (!translation)
        return; // Qt's own texts are English
    auto texts = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (texts->load(QString::fromLatin1(translation), folder)
        && QCoreApplication::installTranslator(texts.get()))
        m_qtTexts = std::move(texts);
}

void MainWindow::showAbout()
{
    if (m_aboutDialog) {
        m_aboutDialog->raise();
        m_aboutDialog->activateWindow();
        return;
    }
    // Disabled main window while the box is open: modal in effect, without
    // a nested event loop.
    setEnabled(false);
    m_aboutDialog = new AboutDialog(this, windowIcon());
    applyAboutTexts();
    connect(m_aboutDialog, &QDialog::finished, this, [this] { setEnabled(true); });
    connect(m_aboutDialog, &QObject::destroyed, this, [this] { setEnabled(true); });
    m_aboutDialog->show();
    // The keyboard goes to the box, so Enter and Escape close it at once.
    m_aboutDialog->activateWindow();
}

void MainWindow::showChannelLists()
{
    if (m_channelListWindow) {
        m_channelListWindow->raise();
        m_channelListWindow->activateWindow();
        return;
    }
    // A window of its own beside this one; its transfers take this
    // window's busy state like every other.
    m_channelListWindow = new ChannelListWindow(transferContext(), this);
    m_channelListWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &MainWindow::languageChanged, m_channelListWindow, &ChannelListWindow::applyTexts);
    m_channelListWindow->show();
}

void MainWindow::applyAboutTexts()
{
    if (m_aboutDialog)
        m_aboutDialog->applyTexts(QString(m_menu.about->text()).remove(u'&'), catalogueText(10008),
                               catalogueText(10009));
}

void MainWindow::showReadme()
{
    const Language *language = findLanguage(m_language);
    const QString path = language ? programFile(QString::fromUtf8(language->readmeFile)) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        showText(10011, PromptIcon::Error);
        return;
    }
    if (m_openUrl) {
        if (!m_openUrl(QUrl::fromLocalFile(path)))
            showReadmeHere(path, catalogueText(10602).arg(QStringLiteral("xdg-open")));
        return;
    }
    // QDesktopServices cannot tell a missing xdg-open from a missing file,
    // and does not see xdg-open fail: run it here and listen.
    const QString viewer = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (viewer.isEmpty()) {
        showReadmeHere(path, catalogueText(10600));
        return;
    }
    auto *process = new QProcess(this);
    process->setProgram(viewer);
    process->setArguments({path});
    // Its output is only for the reason of a failure; the viewer it starts
    // writes nowhere near this window.
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process, path](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0)
            return;
        QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (said.isEmpty())
            said = process->errorString();
        const int code = status == QProcess::NormalExit ? exitCode : -1;
        showReadmeHere(path, catalogueText(10601).arg(QString::number(code), said));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        showReadmeHere(path, catalogueText(10602).arg(process->errorString()));
    });
    process->start();
}

void MainWindow::showReadmeHere(const QString &path, const QString &reason)
{
    if (!m_readmeWindow) {
        m_readmeWindow = new ReadmeWindow(this);
        m_readmeWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_readmeWindow->showFile(path, reason);
}

QString MainWindow::dialogFolder(const QString &kind) const
{
    return m_dialogFolders->folder(kind);
}

void MainWindow::rememberDialogFolder(const QString &kind, const QString &chosenFile)
{
    m_dialogFolders->remember(kind, chosenFile);
}

void MainWindow::startTessel()
{
    const QString program = programFile(QStringLiteral("Tessel"));
    const bool started = m_startDetached ? m_startDetached(program) : QProcess::startDetached(program, {});
    if (!started)
        showText(10118, PromptIcon::Error);
}

void MainWindow::lockControls()
{
    m_busy = true;
    setProperty(DropRouter::RefusedProperty, true);
    setControlsEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_progressTimer->start();
}

void MainWindow::unlockControls()
{
    setControlsEnabled(true);
    // Whatever happened in between, the pointer ends as the default one.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    m_busy = false;
    setProperty(DropRouter::RefusedProperty, false);
    m_progressTimer->stop();
    showTransferProgress();
    if (m_closePending) {
        m_closePending = false;
        // After the handler that unlocked has returned.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::buildTransferProgress()
{
    m_transferBox = new QWidget(menuBar());
    m_transferBox->setObjectName(QStringLiteral("TransferProgress"));
    auto *layout = new QHBoxLayout(m_transferBox);
    layout->setContentsMargins(0, 0, 4, 0);
    m_boxName = new QLabel(m_transferBox);
    m_boxName->setObjectName(QStringLiteral("lblBox"));
    layout->addWidget(m_boxName);
    m_transferProgress = new QLabel(m_transferBox);
    m_transferProgress->setObjectName(QStringLiteral("lblTransferProgress"));
    m_cancelTransfer = new QPushButton(m_transferBox);
    m_cancelTransfer->setObjectName(QStringLiteral("cmdCancelTransfer"));
    m_cancelTransfer->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_transferProgress);
    layout->addWidget(m_cancelTransfer);
    menuBar()->setCornerWidget(m_transferBox, Qt::TopRightCorner);
    m_transferProgress->hide();
    m_cancelTransfer->hide();
    connect(this, &MainWindow::languageChanged, this, [this] { m_cancelTransfer->setText(catalogueText(10683)); });
    connect(m_cancelTransfer, &QPushButton::clicked, this, [this] {
        if (m_busy && m_ftp)
            m_ftp->cancel();
    });
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &MainWindow::showTransferProgress);
    // While busy only Cancel, the menus (which refuse to act then) and the
    // tab strip take input; Escape cancels.
    setBusyInputGate([this](QObject *target, QEvent *event) { return letThroughWhileBusy(target, event); });
}

void MainWindow::showTransferProgress()
{
    if (!m_transferProgress)
        return;
    const FtpClient::Progress progress = m_ftp ? m_ftp->progress() : FtpClient::Progress();
    const bool transferring = m_busy && m_promptsOpen == 0 && m_ftp && (progress.running || m_ftp->isConnected());
    bool relayout = m_cancelTransfer->isVisible() != transferring;
    if (transferring) {
        QMenuBar *bar = menuBar();
        if (m_transferProgress->isHidden()) {
            // Measured while the box's name leaves the menus their places.
            m_menusEnd = 0;
            for (QAction *action : bar->actions())
                m_menusEnd = std::max(m_menusEnd, bar->actionGeometry(action).right() + 1);
        }
        QString text = catalogueText(10682).arg(progress.done);
        QString widest = text;
        if (progress.total > 0) {
            // The full form only where it leaves every menu in place, else
            // the share alone; judged by the widest figure this transfer
            // will show, so that the form stays and nothing is ever cut.
            const auto full = [&](qint64 done) {
                return catalogueText(10681).arg(done).arg(progress.total).arg(done * 100 / progress.total);
            };
            const QMargins margins = m_transferBox->layout()->contentsMargins();
            const int room = bar->width() - m_menusEnd - m_cancelTransfer->sizeHint().width()
                             - m_transferBox->layout()->spacing() - margins.left() - margins.right();
            widest = full(progress.total);
            text = full(progress.done);
            m_transferProgress->setToolTip(text);
            if (m_transferProgress->fontMetrics().horizontalAdvance(widest) > room) {
                widest = catalogueText(10693).arg(100);
                text = catalogueText(10693).arg(progress.done * 100 / progress.total);
            }
        } else {
            m_transferProgress->setToolTip(text);
        }
        m_transferProgress->setText(text);
        // The label only grows during a transfer: the bar places its corner
        // by the label's size, which it learns on a new layout.
        const int width = m_transferProgress->fontMetrics().horizontalAdvance(widest);
        if (m_transferProgress->minimumWidth() < width) {
            m_transferProgress->setMinimumWidth(width);
            relayout = true;
        }
    } else {
        m_transferProgress->setMinimumWidth(0);
    }
    if (relayout) {
        // The menus need the room the box's name takes.
        m_boxName->setVisible(!transferring);
        m_transferProgress->setVisible(transferring);
        m_cancelTransfer->setVisible(transferring);
        m_transferBox->adjustSize();
        menuBar()->adjustSize();
    }
}

void MainWindow::showBoxName()
{
    if (m_boxName && m_boxes)
        m_boxName->setText(catalogueText(10690).replace(QLatin1String("%1"), m_boxes->currentName()));
    menuBar()->adjustSize();
}

bool MainWindow::letThroughWhileBusy(QObject *target, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(target);
    if (qobject_cast<QMenu *>(widget))
        return true;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && widget->window() == this) {
        if (m_busy && m_ftp)
            m_ftp->cancel();
        return false;
    }
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w == menuBar() || w == m_tabStrip)
            return true;
    return false;
}

void MainWindow::setControlsEnabled(bool enabled)
{
    for (TabPage *page : m_pages->pages())
        page->setControlsEnabled(enabled);
}

void MainWindow::shutDown()
{
    saveConfig();
    m_bootLogoPage->mediaPlayer()->setFileName(QString());
    for (const char *name : WorkingFiles)
        removeIfPresent(workFile(QString::fromLatin1(name)));
    m_connectionDialog->close();
    if (m_aboutDialog)
        m_aboutDialog->close();
    if (m_readmeWindow)
        m_readmeWindow->close();
    if (m_channelListWindow && m_channelListWindow->isVisible())
        m_channelListWindow->close();
    if (m_languageDialog) {
        // Closing the chooser would confirm it and show this window again.
        m_languageDialog->disconnect(this);
        m_languageDialog->close();
    }
    if (!m_ending) {
        m_ending = true;
        close();
        m_ending = false;
    }
    // Closes a connection that is still open.
    m_ftp.reset();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A transfer or an encoding still owns the files and the FTP client:
    // the window closes when it has ended.
    if (m_busy) {
        m_closePending = true;
        // A transfer ends at once; the window closes after its message.
        if (m_ftp)
            m_ftp->cancel();
        event->ignore();
        return;
    }
    // Closing is refused only where the channel lists hold edits the user
    // chose to keep; shutDown may then run twice, harmlessly.
    if (!m_ending && m_channelListWindow && m_channelListWindow->isVisible() && !m_channelListWindow->close()) {
        event->ignore();
        return;
    }
    if (!m_ending)
        shutDown();
    event->accept();
}
