#pragma once

#include "box/transfercontext.h"
#include "channels/channellist.h"

#include <QByteArray>
#include <QWidget>

#include <optional>
#include <vector>

class BouquetsModel;
class ChannelListDocument;
class ChannelsModel;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;
class ServicesFilter;
class ServicesModel;
struct BoxFile;

// Neutrino's channel lists edited (Extras menu and the settings page):
// left the bouquets with their hidden and locked marks, in the middle the
// chosen bouquet's channels, right every service of services.xml by
// satellite and transponder with a filter. The lists come from the box or
// from the disk; Save writes bouquets.xml back byte for byte except where
// it was edited, Upload sends it (and services.xml where the box lacks
// this one) through the checked upload with its backup, after the
// problems found in them have been shown and accepted.
//
// A window of its own beside the main window; while one of its transfers
// runs, its controls are off and the main window's busy state holds.
class ChannelListWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelListWindow(const TransferContext &transfers, QWidget *parent = nullptr);
    ~ChannelListWindow() override;

    // Captions and title in the current language.
    void applyTexts();

    // Each asks first when unsaved edits would be lost. True when new
    // lists are open.
    bool openFromBox();
    // Asks for bouquets.xml, then for services.xml unless it lies beside it.
    bool openFiles();
    bool openFiles(const QString &servicesPath, const QString &bouquetsPath);
    // To the files they came from; lists from the box are saved where the
    // user chooses, services.xml beside bouquets.xml.
    bool save();
    // The files sent, by name, in order; empty when nothing was.
    QStringList upload();

    const ChannelListDocument &document() const { return *m_document; }
    BouquetsModel *bouquetsModel() const { return m_bouquetsModel; }
    ChannelsModel *channelsModel() const { return m_channelsModel; }
    ServicesModel *servicesModel() const { return m_servicesModel; }
    ServicesFilter *servicesFilter() const { return m_servicesFilter; }
    // The bouquet whose channels are shown; -1 for none.
    int shownBouquet() const { return m_bouquet; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QPushButton *addButton(const char *name, void (ChannelListWindow::*slot)());
    QAction *addAction(QWidget *to, const char *name, const QList<QKeySequence> &keys,
                       void (ChannelListWindow::*slot)());

    bool mayDiscard();
    bool take(const QByteArray &services, const QByteArray &bouquets, const QString &servicesName,
              const QString &bouquetsName);
    void tellError(int textId, const QString &file, const QString &reason);
    void setRunning(bool running);

    void afterEdit();
    void selectBouquet(int row);
    void selectChannels(int first, int count);
    std::vector<int> selectedChannels() const;
    void updateControls();
    void showProblems();
    void goToProblem(int row);

    void newBouquet();
    void renameBouquet();
    void deleteBouquet();
    void toggleHidden();
    void toggleLocked();
    void toggleMark(bool Bouquet::*mark, void (BouquetList::*set)(int, bool));
    void moveBouquetUp();
    void moveBouquetDown();
    void moveBouquet(int by);
    void moveChannelsUp();
    void moveChannelsDown();
    void moveChannels(int by);
    void removeChannels();
    void sortChannels();
    void addChannels();
    void undo();
    void redo();
    void openFromBoxClicked();
    void openFilesClicked();
    void saveClicked();
    void uploadClicked();
    void focusFilter();

    TransferContext m_transfers;
    ChannelListDocument *m_document;
    BouquetsModel *m_bouquetsModel;
    ChannelsModel *m_channelsModel;
    ServicesModel *m_servicesModel;
    ServicesFilter *m_servicesFilter;
    // Where the open lists lie on the disk; empty for lists from the box
    // not saved yet.
    QString m_servicesPath;
    QString m_bouquetsPath;
    // services.xml as the box has it, as far as this window knows: fetched
    // or sent by it, with the box's address. Upload sends services.xml only
    // when it differs, or when it goes to another box.
    struct KnownServices
    {
        QString box;
        QByteArray bytes;
    };
    std::optional<KnownServices> m_servicesOnBox;
    QString boxAddress() const;
    std::vector<ChannelProblem> m_problems;
    int m_bouquet = -1;
    bool m_running = false;

    // The controls, by what they do; objectName() names each.
    struct Controls
    {
        QWidget *content = nullptr;
        QPushButton *openFromBox = nullptr;
        QPushButton *openFiles = nullptr;
        QPushButton *save = nullptr;
        QPushButton *upload = nullptr;
        QPushButton *undo = nullptr;
        QPushButton *redo = nullptr;
        QLabel *bouquetsLabel = nullptr;
        QTreeView *bouquets = nullptr;
        QPushButton *newBouquet = nullptr;
        QPushButton *renameBouquet = nullptr;
        QPushButton *deleteBouquet = nullptr;
        QPushButton *hidden = nullptr;
        QPushButton *locked = nullptr;
        QPushButton *bouquetUp = nullptr;
        QPushButton *bouquetDown = nullptr;
        QLabel *channelsLabel = nullptr;
        QTreeView *channels = nullptr;
        QPushButton *removeChannels = nullptr;
        QPushButton *sortChannels = nullptr;
        QPushButton *channelsUp = nullptr;
        QPushButton *channelsDown = nullptr;
        QLabel *servicesLabel = nullptr;
        QLabel *filterLabel = nullptr;
        QLineEdit *filter = nullptr;
        QTreeView *services = nullptr;
        QPushButton *addChannels = nullptr;
        QLabel *problemsLabel = nullptr;
        QListWidget *problems = nullptr;
        QLabel *status = nullptr;
    } m_ui;
    // The keys of the lists and the window.
    struct Keys
    {
        QAction *bouquetUp = nullptr;
        QAction *bouquetDown = nullptr;
        QAction *deleteBouquet = nullptr;
        QAction *newBouquet = nullptr;
        QAction *channelsUp = nullptr;
        QAction *channelsDown = nullptr;
        QAction *removeChannels = nullptr;
        QAction *addChannels = nullptr;
        QAction *undo = nullptr;
        QAction *redo = nullptr;
        QAction *save = nullptr;
        QAction *filter = nullptr;
    } m_keys;
    // The status line's text and its argument, kept to be worded again in
    // another language.
    int m_statusText = 0;
    QStringList m_statusArguments;
};
