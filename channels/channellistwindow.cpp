/*
 * Builds the channel-list window: bouquets on the left, the chosen bouquet's channels in the
 * middle, every service on the right, and the problem list and a status line below. Lists come
 * from the box through downloadBoxFile or from files on disk, are parsed by take() and handed to
 * the shared ChannelListDocument. Each edit button or key passes a lambda to
 * ChannelListDocument::edit, and its edited signal brings the window back through selectBouquet
 * and afterEdit. m_bouquet holds the chosen bouquet's row, or -1 when there is none. m_statusText
 * with m_statusArguments rebuilds the status line each time applyTexts runs. While a transfer
 * runs, setRunning disables the controls and open, save, upload and close refuse to act.
 */
#include "channels/channellistwindow.h"

#include "base/dialogfolders.h"
#include "base/fileaccess.h"
#include "base/filedialogs.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/boxfiletransfers.h"
#include "box/channellisttransfers.h"
#include "box/ftpclient.h"
#include "channels/bouquetsmodel.h"
#include "channels/channellistdocument.h"
#include "channels/channelsmodel.h"
#include "channels/servicesfilter.h"
#include "channels/servicesmodel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The two file names serve as the keys for boxFileOf and as the names shown in errors, in the
// status line and in the list that upload returns.
const QString ServicesName = QStringLiteral("services.xml");
const QString BouquetsName = QStringLiteral("bouquets.xml");

// Shared look of the flat bouquet and channel lists: no tree decorations, the first column takes
// the spare width while the others fit their contents, and a drop shows an insertion line instead
// of replacing a row.
void setUpList(QTreeView *view)
{
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setDropIndicatorShown(true);
    view->setDragDropOverwriteMode(false);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace

ChannelListWindow::ChannelListWindow(const TransferContext &transfers, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_transfers(transfers)
    , m_document(new ChannelListDocument(this))
    , m_bouquetsModel(new BouquetsModel(*m_document, transfers.texts, this))
    , m_channelsModel(new ChannelsModel(*m_document, transfers.texts, this))
    , m_servicesModel(new ServicesModel(*m_document, this))
    , m_servicesFilter(new ServicesFilter(this))
{
    setObjectName(QStringLiteral("frmChannelLists"));
    // The filter needs its source before build() sets it on the services view.
    m_servicesFilter->setSourceModel(m_servicesModel);
    build();

    // After the models, which connected first and have reset by then.
    connect(m_document, &ChannelListDocument::opened, this, [this] {
        // At first only the top level of the services tree shows. Choosing row 0 gives -1 when the
        // file has no bouquet, because selectBouquet clamps.
        m_ui.services->expandToDepth(0);
        selectBouquet(0);
        afterEdit();
    });
    connect(m_document, &ChannelListDocument::edited, this, [this] {
        // Keeps the chosen row across an edit. selectBouquet clamps it when the edit took away the
        // last row: row 4 of 5 becomes row 3 after that bouquet is deleted.
        selectBouquet(m_bouquet);
        afterEdit();
    });
    // The models report where a drop put the rows, so the moved bouquet or channels stay chosen.
    connect(m_bouquetsModel, &BouquetsModel::placed, this, &ChannelListWindow::selectBouquet);
    connect(m_channelsModel, &ChannelsModel::placed, this, &ChannelListWindow::selectChannels);
    // A click in the bouquet list chooses that bouquet. The row test stops a second selectBouquet
    // call when selectBouquet itself has just set the current index.
    connect(m_ui.bouquets->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != m_bouquet)
                    selectBouquet(current.row());
            });
    // Which buttons are enabled depends on what is selected in the channels and the services.
    connect(m_ui.channels->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChannelListWindow::updateControls);
    connect(m_ui.services->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChannelListWindow::updateControls);
    connect(m_ui.filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is matched as a fixed string, not a pattern, so characters such as '+' or '('
        // in a service name match themselves.
        m_servicesFilter->setFilterFixedString(text);
        // What the filter leaves is shown down to the services.
        if (!text.isEmpty())
            m_ui.services->expandAll();
        else
            m_ui.services->expandToDepth(0);
    });
    // Activating a problem line jumps to the bouquet or channel it names. The item's row indexes
    // m_problems, because showProblems fills the list in that same order.
    connect(m_ui.problems, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { goToProblem(m_ui.problems->row(item)); });

    // Texts come before updateControls so the buttons are labelled. With nothing open, every edit
    // button starts disabled.
    applyTexts();
    updateControls();
    resize(980, 600);
}

ChannelListWindow::~ChannelListWindow() = default;

// Every button is a child of m_ui.content, so disabling the content in setRunning disables the
// buttons as well. With autoDefault off, a button does not become the default when it gets focus.
QPushButton *ChannelListWindow::addButton(const char *name, void (ChannelListWindow::*slot)())
{
    auto *button = new QPushButton(m_ui.content);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

// Creates a shortcut action on the widget to, calling slot. Empty and repeated key sequences are
// dropped before they are set.
QAction *ChannelListWindow::addAction(QWidget *to, const char *name, const QList<QKeySequence> &keys,
                                      void (ChannelListWindow::*slot)())
{
    auto *action = new QAction(to);
    action->setObjectName(QLatin1String(name));
    // Each key once: a platform's standard keys may hold one given besides.
    QList<QKeySequence> distinct;
    for (const QKeySequence &k : keys)
        if (!k.isEmpty() && !distinct.contains(k))
            distinct << k;
    action->setShortcuts(distinct);
    // A list's keys act on that list only; the window's anywhere in it.
    action->setShortcutContext(to == this ? Qt::WindowShortcut : Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, slot);
    // A QAction's shortcuts only work once the action is added to a widget, which is why it is
    // added to to.
    to->addAction(action);
    return action;
}

void ChannelListWindow::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The buttons, lists and labels sit in this single margin-less widget, so setRunning can
    // disable all of them at once.
    m_ui.content = new QWidget(this);
    m_ui.content->setObjectName(QStringLiteral("content"));
    outer->addWidget(m_ui.content);

    m_ui.openFromBox = addButton("cmdOpenFromBox", &ChannelListWindow::openFromBoxClicked);
    m_ui.openFiles = addButton("cmdOpenFiles", &ChannelListWindow::openFilesClicked);
    m_ui.save = addButton("cmdSave", &ChannelListWindow::saveClicked);
    m_ui.upload = addButton("cmdUpload", &ChannelListWindow::uploadClicked);
    m_ui.undo = addButton("cmdUndo", &ChannelListWindow::undo);
    m_ui.redo = addButton("cmdRedo", &ChannelListWindow::redo);
    auto *top = new QHBoxLayout;
    for (QPushButton *b : {m_ui.openFromBox, m_ui.openFiles, m_ui.save, m_ui.upload})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(m_ui.undo);
    top->addWidget(m_ui.redo);

    // Each label has a buddy, so its mnemonic moves focus to the list or field beside it.
    const auto label = [this](const char *name, QWidget *buddy) {
        auto *l = new QLabel(m_ui.content);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    // A pane of the splitter: its parts one under the other.
    const auto pane = [](QWidget *widget, std::initializer_list<QObject *> parts) {
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QObject *part : parts) {
            // Both layouts and widgets are accepted; anything that is not a layout is taken to be
            // a widget.
            if (auto *inner = qobject_cast<QLayout *>(part))
                layout->addLayout(inner);
            else
                layout->addWidget(static_cast<QWidget *>(part));
        }
    };

    // Left: the bouquets.
    auto *left = new QWidget;
    m_ui.bouquets = new QTreeView(left);
    m_ui.bouquets->setObjectName(QStringLiteral("lstBouquets"));
    m_ui.bouquets->setModel(m_bouquetsModel);
    setUpList(m_ui.bouquets);
    // Only one bouquet at a time, because the channel list shows the one current bouquet.
    m_ui.bouquets->setSelectionMode(QAbstractItemView::SingleSelection);
    // Bouquets are reordered only by dragging within their own list; the model's placed signal
    // reports where one landed.
    m_ui.bouquets->setDragDropMode(QAbstractItemView::InternalMove);
    m_ui.bouquets->setDefaultDropAction(Qt::MoveAction);
    // Names are edited in place with the edit key or a double click. renameBouquet and newBouquet
    // open the same editor.
    m_ui.bouquets->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_ui.bouquetsLabel = label("lblBouquets", m_ui.bouquets);
    m_ui.newBouquet = addButton("cmdNewBouquet", &ChannelListWindow::newBouquet);
    m_ui.renameBouquet = addButton("cmdRenameBouquet", &ChannelListWindow::renameBouquet);
    m_ui.deleteBouquet = addButton("cmdDeleteBouquet", &ChannelListWindow::deleteBouquet);
    m_ui.hidden = addButton("cmdHidden", &ChannelListWindow::toggleHidden);
    m_ui.locked = addButton("cmdLocked", &ChannelListWindow::toggleLocked);
    m_ui.bouquetUp = addButton("cmdBouquetUp", &ChannelListWindow::moveBouquetUp);
    m_ui.bouquetDown = addButton("cmdBouquetDown", &ChannelListWindow::moveBouquetDown);
    // The hidden and locked buttons show the chosen bouquet's marks as pressed or not;
    // updateControls sets that state.
    for (QPushButton *toggle : {m_ui.hidden, m_ui.locked})
        toggle->setCheckable(true);
    auto *leftButtons = new QGridLayout;
    leftButtons->addWidget(m_ui.newBouquet, 0, 0);
    leftButtons->addWidget(m_ui.renameBouquet, 0, 1);
    leftButtons->addWidget(m_ui.deleteBouquet, 0, 2);
    leftButtons->addWidget(m_ui.hidden, 1, 0);
    leftButtons->addWidget(m_ui.locked, 1, 1);
    auto *bouquetMoves = new QHBoxLayout;
    bouquetMoves->addWidget(m_ui.bouquetUp);
    bouquetMoves->addWidget(m_ui.bouquetDown);
    leftButtons->addLayout(bouquetMoves, 1, 2);
    pane(left, {m_ui.bouquetsLabel, m_ui.bouquets, leftButtons});

    // Middle: the chosen bouquet's channels.
    auto *middle = new QWidget;
    m_ui.channels = new QTreeView(middle);
    m_ui.channels->setObjectName(QStringLiteral("lstChannels"));
    m_ui.channels->setModel(m_channelsModel);
    setUpList(m_ui.channels);
    // Several channels can be chosen at once to be moved or removed together.
    m_ui.channels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The channel list takes drops of services and moves its own rows; a drop moves unless told
    // otherwise.
    m_ui.channels->setDragDropMode(QAbstractItemView::DragDrop);
    m_ui.channels->setDefaultDropAction(Qt::MoveAction);
    // Channel names are not edited in this list.
    m_ui.channels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ui.channelsLabel = label("lblChannels", m_ui.channels);
    m_ui.removeChannels = addButton("cmdRemoveChannels", &ChannelListWindow::removeChannels);
    m_ui.sortChannels = addButton("cmdSortChannels", &ChannelListWindow::sortChannels);
    m_ui.channelsUp = addButton("cmdChannelsUp", &ChannelListWindow::moveChannelsUp);
    m_ui.channelsDown = addButton("cmdChannelsDown", &ChannelListWindow::moveChannelsDown);
    auto *middleButtons = new QHBoxLayout;
    for (QPushButton *b : {m_ui.removeChannels, m_ui.sortChannels, m_ui.channelsUp, m_ui.channelsDown})
        middleButtons->addWidget(b);
    pane(middle, {m_ui.channelsLabel, m_ui.channels, middleButtons});

    // Right: every service by satellite and transponder.
    auto *right = new QWidget;
    m_ui.filter = new QLineEdit(right);
    m_ui.filter->setObjectName(QStringLiteral("txtFilter"));
    m_ui.filter->setClearButtonEnabled(true);
    m_ui.services = new QTreeView(right);
    m_ui.services->setObjectName(QStringLiteral("lstServices"));
    // The view sees the filter, not the services model. Its selected rows must go through
    // servicesFilter->servicesOf to become service indexes.
    m_ui.services->setModel(m_servicesFilter);
    m_ui.services->setHeaderHidden(true);
    m_ui.services->setUniformRowHeights(true);
    m_ui.services->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Services can be dragged out into the channel list but accept no drops.
    m_ui.services->setDragDropMode(QAbstractItemView::DragOnly);
    m_ui.services->setDragEnabled(true);
    m_ui.services->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ui.servicesLabel = label("lblServices", m_ui.services);
    m_ui.filterLabel = label("lblFilter", m_ui.filter);
    m_ui.addChannels = addButton("cmdAddChannels", &ChannelListWindow::addChannels);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_ui.filterLabel);
    filterRow->addWidget(m_ui.filter);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addWidget(m_ui.addChannels);
    rightButtons->addStretch();
    pane(right, {m_ui.servicesLabel, filterRow, m_ui.services, rightButtons});

    auto *splitter = new QSplitter(Qt::Horizontal, m_ui.content);
    splitter->setObjectName(QStringLiteral("splitter"));
    // No pane can be collapsed to nothing.
    splitter->setChildrenCollapsible(false);
    for (QWidget *pane : {left, middle, right})
        splitter->addWidget(pane);
    // The three panes' starting widths, in pixels.
    splitter->setSizes({300, 340, 340});

    m_ui.problems = new QListWidget(m_ui.content);
    m_ui.problems->setObjectName(QStringLiteral("lstProblems"));
    // The problem list stays a few lines high so the splitter keeps most of the height.
    m_ui.problems->setMaximumHeight(96);
    m_ui.problemsLabel = label("lblProblems", m_ui.problems);
    m_ui.status = new QLabel(m_ui.content);
    m_ui.status->setObjectName(QStringLiteral("lblStatus"));
    // The status text can be selected, so a user can copy the paths shown there.
    m_ui.status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(m_ui.content);
    layout->addLayout(top);
    // Only the splitter takes the spare height.
    layout->addWidget(splitter, 1);
    layout->addWidget(m_ui.problemsLabel);
    layout->addWidget(m_ui.problems);
    layout->addWidget(m_ui.status);

    // In the order a user reads the window.
    QWidget *order[] = {m_ui.openFromBox, m_ui.openFiles, m_ui.save, m_ui.upload, m_ui.undo, m_ui.redo,
                        m_ui.bouquets, m_ui.newBouquet, m_ui.renameBouquet, m_ui.deleteBouquet, m_ui.hidden,
                        m_ui.locked, m_ui.bouquetUp, m_ui.bouquetDown, m_ui.channels, m_ui.removeChannels,
                        m_ui.sortChannels, m_ui.channelsUp, m_ui.channelsDown, m_ui.filter, m_ui.services,
                        m_ui.addChannels, m_ui.problems};
    // Chains each widget to the next one, from the first button to the problem list.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Alt with an arrow key moves rows. Each list gets its own action with the same keys, and the
    // widget shortcut context keeps the two apart by focus.
    const QKeySequence up(Qt::ALT | Qt::Key_Up);
    const QKeySequence down(Qt::ALT | Qt::Key_Down);
    m_keys.bouquetUp = addAction(m_ui.bouquets, "keyBouquetUp", {up}, &ChannelListWindow::moveBouquetUp);
    m_keys.bouquetDown = addAction(m_ui.bouquets, "keyBouquetDown", {down}, &ChannelListWindow::moveBouquetDown);
    // The platform's delete keys remove a bouquet in the bouquet list and channels in the channel
    // list; focus decides which.
    m_keys.deleteBouquet = addAction(m_ui.bouquets, "keyDeleteBouquet", QKeySequence::keyBindings(QKeySequence::Delete),
                                     &ChannelListWindow::deleteBouquet);
    m_keys.newBouquet = addAction(m_ui.bouquets, "keyNewBouquet", {QKeySequence(Qt::Key_Insert)},
                                  &ChannelListWindow::newBouquet);
    m_keys.channelsUp = addAction(m_ui.channels, "keyChannelsUp", {up}, &ChannelListWindow::moveChannelsUp);
    m_keys.channelsDown = addAction(m_ui.channels, "keyChannelsDown", {down}, &ChannelListWindow::moveChannelsDown);
    m_keys.removeChannels = addAction(m_ui.channels, "keyRemoveChannels",
                                      QKeySequence::keyBindings(QKeySequence::Delete),
                                      &ChannelListWindow::removeChannels);
    // Return or Enter in the services list adds the selected services to the chosen bouquet.
    m_keys.addChannels = addAction(m_ui.services, "keyAddChannels",
                                   {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                                   &ChannelListWindow::addChannels);
    m_keys.undo = addAction(this, "keyUndo", QKeySequence::keyBindings(QKeySequence::Undo), &ChannelListWindow::undo);
    // Ctrl+Y comes first. If the platform's redo keys contain it too, addAction drops the repeat.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    redoKeys << QKeySequence::keyBindings(QKeySequence::Redo);
    m_keys.redo = addAction(this, "keyRedo", redoKeys, &ChannelListWindow::redo);
    m_keys.save = addAction(this, "keySave", QKeySequence::keyBindings(QKeySequence::Save),
                            &ChannelListWindow::saveClicked);
    // The find key moves focus to the filter from anywhere in the window.
    m_keys.filter = addAction(this, "keyFilter", QKeySequence::keyBindings(QKeySequence::Find),
                              &ChannelListWindow::focusFilter);
}

// Sets every visible text from the catalogue of m_transfers.texts. It is safe to call again
// whenever the state behind a text changes, which is why afterEdit uses it for the title.
void ChannelListWindow::applyTexts()
{
    const Texts &t = m_transfers.texts;
    const BouquetList *bouquets = m_document->bouquets();
    // The title gets " *" while the bouquets have edits not yet saved or uploaded.
    setWindowTitle(t.catalogueText(10801) + (bouquets && bouquets->isModified() ? QLatin1String(" *") : QString()));
    // Each button paired with the catalogue id of its label.
    const struct
    {
        QPushButton *button;
        int text;
    } buttons[] = {
        {m_ui.openFromBox, 10802}, {m_ui.openFiles, 10803},     {m_ui.save, 10804},
        {m_ui.upload, 10805},      {m_ui.undo, 10806},          {m_ui.redo, 10807},
        {m_ui.newBouquet, 10812},  {m_ui.renameBouquet, 10813}, {m_ui.deleteBouquet, 10814},
        {m_ui.hidden, 10815},      {m_ui.locked, 10816},        {m_ui.removeChannels, 10819},
        {m_ui.sortChannels, 10820}, {m_ui.addChannels, 10821},
    };
    for (const auto &b : buttons)
        b.button->setText(t.catalogueText(b.text));
    // The arrows speak for themselves; their tips name them and their keys.
    for (QPushButton *up : {m_ui.bouquetUp, m_ui.channelsUp}) {
        up->setText(QStringLiteral("\u25b2"));
        up->setToolTip(t.catalogueText(10817));
    }
    for (QPushButton *down : {m_ui.bouquetDown, m_ui.channelsDown}) {
        down->setText(QStringLiteral("\u25bc"));
        down->setToolTip(t.catalogueText(10818));
    }
    m_ui.bouquetsLabel->setText(t.catalogueText(10808));
    m_ui.channelsLabel->setText(t.catalogueText(10809));
    m_ui.servicesLabel->setText(t.catalogueText(10810));
    m_ui.filterLabel->setText(t.catalogueText(10811));
    m_ui.problemsLabel->setText(t.catalogueText(10834));
    // The models' own header texts follow the same language.
    m_bouquetsModel->applyTexts();
    m_channelsModel->applyTexts();
    // describeChannelProblem words the problem lines in the texts' language, so they are rebuilt
    // here as well.
    showProblems();
    QString status;
    // A status id of 0 means an empty status line. Otherwise each %n in the text is replaced by
    // the argument at place n: %2 becomes m_statusArguments[1].
    if (m_statusText) {
        status = t.catalogueText(m_statusText);
        for (int i = 0; i < m_statusArguments.size(); ++i)
            status.replace(QStringLiteral("%%1").arg(i + 1), m_statusArguments.at(i));
    }
    m_ui.status->setText(status);
}

void ChannelListWindow::closeEvent(QCloseEvent *event)
{
    // A transfer of this window still runs: it ends first.
    if (m_running) {
        // This only asks the FTP client to stop. The window stays open, and the user can close it
        // again once the transfer has ended.
        if (FtpClient *ftp = m_transfers.ftp())
            ftp->cancel();
        event->ignore();
        return;
    }
    if (!mayDiscard()) {
        event->ignore();
        return;
    }
    event->accept();
}

// True when nothing is open or nothing has changed since the read or the last save. Otherwise the
// user decides, and No is the default so a stray Return keeps the edits.
bool ChannelListWindow::mayDiscard()
{
    const BouquetList *bouquets = m_document->bouquets();
    if (!bouquets || !bouquets->isModified())
        return true;
    return m_transfers.prompter.questionDefaultNo(messageTitle(), m_transfers.texts.catalogueText(10827),
                                                  PromptIcon::Question);
}

// Puts the file into %1 and the reason into %2 of the catalogue text and shows it as an error.
void ChannelListWindow::tellError(int textId, const QString &file, const QString &reason)
{
    showMessage(m_transfers.prompter,
                m_transfers.texts.catalogueText(textId)
                    .replace(QLatin1String("%1"), file)
                    .replace(QLatin1String("%2"), reason),
                PromptIcon::Error);
}

// Parses both files before touching the document, so a bad bouquets.xml leaves the lists already
// open unchanged. Only after both parse does open() replace them and emit opened.
bool ChannelListWindow::take(const QByteArray &services, const QByteArray &bouquets, const QString &servicesName,
                             const QString &bouquetsName)
{
    QString why;
    std::optional<ServiceList> serviceList = ServiceList::read(services, &why, m_transfers.texts);
    if (!serviceList) {
        tellError(10828, servicesName, why);
        return false;
    }
    std::optional<BouquetList> bouquetList = BouquetList::read(bouquets, &why, m_transfers.texts);
    if (!bouquetList) {
        tellError(10828, bouquetsName, why);
        return false;
    }
    m_document->open(std::move(*serviceList), std::move(*bouquetList));
    return true;
}

// Besides disabling the controls, m_running makes open, save, upload and close refuse to act until
// it is cleared.
void ChannelListWindow::setRunning(bool running)
{
    m_running = running;
    m_ui.content->setEnabled(!running);
}

// Downloads services.xml and then bouquets.xml. Once a download fails, the loop stops, and the
// lists open only when both files came and both parse.
bool ChannelListWindow::openFromBox()
{
    if (m_running || !mayDiscard())
        return false;
    // One slot per file, filled by the callback that downloadBoxFile calls with the path of the
    // downloaded copy.
    std::optional<QByteArray> fetched[2];
    const BoxFile *files[2] = {&boxFileOf(ServicesName), &boxFileOf(BouquetsName)};
    setRunning(true);
    bool complete = true;
    for (int i = 0; i < 2 && complete; ++i)
        complete = downloadBoxFile(m_transfers, *files[i], [&](const QString &path) {
            QString reason;
            // Reads at most the box file's maxBytes. A failure is reported under the box file's
            // own name.
            fetched[i] = readFileHead(path, files[i]->maxBytes, &reason);
            if (!fetched[i])
                tellError(10829, QString::fromLatin1(files[i]->name), reason);
            return fetched[i].has_value();
        });
    setRunning(false);
    if (!complete || !take(*fetched[0], *fetched[1], ServicesName, BouquetsName))
        return false;
    // Lists from the box have no paths, so save asks where to write and puts services.xml beside
    // the bouquets.
    m_servicesPath.clear();
    m_bouquetsPath.clear();
    // Records which box holds which services.xml bytes, so upload can skip sending the same
    // services again.
    m_servicesOnBox = KnownServices{boxAddress(), *fetched[0]};
    // The status names the box address, then the counts of bouquets and services.
    m_statusText = 10841;
    m_statusArguments = {boxAddress(),
                         QString::number(m_document->bouquets()->bouquets().size()),
                         QString::number(m_document->services()->services().size())};
    applyTexts();
    return true;
}

// The IP of the current connection settings, or empty when there are none.
QString ChannelListWindow::boxAddress() const
{
    const ConnectionSettings *settings = m_transfers.settings();
    return settings ? settings->IP() : QString();
}

// Asks for bouquets.xml first and takes services.xml from the same folder. Only when no such file
// lies there is the user asked for it, starting in that folder.
bool ChannelListWindow::openFiles()
{
    if (m_running || !mayDiscard())
        return false;
    WorkPlaces &places = m_transfers.places;
    const QString bouquets =
        chooseFileToOpen(m_transfers.prompter, dialogFilterOf(boxFileOf(BouquetsName)), places.dialogFolder(FileKind::ChannelLists));
    places.rememberDialogFolder(FileKind::ChannelLists, bouquets);
    if (bouquets.isEmpty())
        return false;
    QString services = QFileInfo(bouquets).dir().filePath(ServicesName);
    if (!QFileInfo::exists(services)) {
        services = chooseFileToOpen(m_transfers.prompter, dialogFilterOf(boxFileOf(ServicesName)),
                                    QFileInfo(bouquets).absolutePath());
        if (services.isEmpty())
            return false;
    }
    return openFiles(services, bouquets);
}

// Reads both files whole, refusing any file over the box's size limit, then hands both to take().
bool ChannelListWindow::openFiles(const QString &servicesPath, const QString &bouquetsPath)
{
    QByteArray bytes[2];
    const QString paths[2] = {servicesPath, bouquetsPath};
    for (int i = 0; i < 2; ++i) {
        // No larger than the box's copy may be.
        const qint64 most = boxFileOf(i == 0 ? ServicesName : BouquetsName).maxBytes;
        QString reason;
        // Reading one byte past the limit tells a file of exactly maxBytes from a larger one: with
        // a limit of 100, reading 101 bytes means the file is too large.
        const std::optional<QByteArray> read = readFileHead(paths[i], most + 1, &reason);
        if (read && read->size() > most)
            reason = QStringLiteral("more than %1 bytes").arg(most);
        if (!read || read->size() > most) {
            tellError(10829, QDir::toNativeSeparators(paths[i]), reason);
            return false;
        }
        bytes[i] = *read;
    }
    if (!take(bytes[0], bytes[1], QDir::toNativeSeparators(servicesPath), QDir::toNativeSeparators(bouquetsPath)))
        return false;
    // The paths change only after both files have parsed, so a failed open keeps the previous
    // paths.
    m_servicesPath = servicesPath;
    m_bouquetsPath = bouquetsPath;
    // Files from disk tell nothing about the box, so the next upload sends services.xml as well.
    m_servicesOnBox.reset();
    // The status names the folder, then the counts of bouquets and services.
    m_statusText = 10840;
    m_statusArguments = {QDir::toNativeSeparators(QFileInfo(bouquetsPath).absolutePath()),
                         QString::number(m_document->bouquets()->bouquets().size()),
                         QString::number(m_document->services()->services().size())};
    applyTexts();
    return true;
}

// Writes bouquets.xml to the file it was opened from, or to a chosen file for lists from the box.
// The bytes are built first, so a name the encoding cannot hold stops the save before any dialog
// appears.
bool ChannelListWindow::save()
{
    const BouquetList *bouquets = m_document->bouquets();
    if (!bouquets || m_running)
        return false;
    QString why;
    const std::optional<QByteArray> bytes = bouquets->write(&why, m_transfers.texts);
    if (!bytes) {
        tellError(10830, BouquetsName, why);
        return false;
    }
    QString target = m_bouquetsPath;
    // Lists from the box have no path yet, so the user picks one, with bouquets.xml offered as the
    // name.
    if (target.isEmpty()) {
        WorkPlaces &places = m_transfers.places;
        target = chooseFileToSave(m_transfers.prompter, dialogFilterOf(boxFileOf(BouquetsName)), QStringLiteral("xml"),
                                  places.dialogFolder(FileKind::ChannelLists), BouquetsName);
        places.rememberDialogFolder(FileKind::ChannelLists, target);
        if (target.isEmpty())
            return false;
    }
    if (!writeFileAtomic(target, *bytes, &why)) {
        tellError(10830, QDir::toNativeSeparators(target), why);
        return false;
    }
    QStringList saved{QDir::toNativeSeparators(target)};
    // From now on, save writes here without asking.
    m_bouquetsPath = target;
    // Lists from the box: their services.xml goes beside, so that the two
    // open again together.
    if (m_servicesPath.isEmpty()) {
        const QString services = QFileInfo(target).dir().filePath(ServicesName);
        // A failure here is reported but the save still counts, because bouquets.xml is on disk.
        // m_servicesPath stays empty, so the next save tries this write again.
        if (!writeFileAtomic(services, m_document->services()->bytes(), &why)) {
            tellError(10830, QDir::toNativeSeparators(services), why);
        } else {
            m_servicesPath = services;
            saved << QDir::toNativeSeparators(services);
        }
    }
    // Clears the modified state, and with it the title's " *" once applyTexts runs.
    m_document->markSaved();
    m_statusText = 10831;
    m_statusArguments = {saved.join(QLatin1String(", "))};
    applyTexts();
    return true;
}

// Sends the lists to the box and returns the names of the files that arrived. The list is empty
// when nothing was sent or the upload stopped early.
QStringList ChannelListWindow::upload()
{
    const BouquetList *bouquets = m_document->bouquets();
    if (!bouquets || m_running)
        return {};
    // Problems are found again so the warning counts the current ones. Any problem needs the
    // user's yes, with No as the default.
    showProblems();
    if (!m_problems.empty()) {
        const QString question =
            m_transfers.texts.catalogueText(10838).replace(QLatin1String("%1"), QString::number(m_problems.size()));
        if (!m_transfers.prompter.questionDefaultNo(messageTitle(), question, PromptIcon::Warning))
            return {};
    }
    QString why;
    // The bytes are built before anything is sent, so a name the encoding cannot hold stops the
    // whole upload.
    const std::optional<QByteArray> bytes = bouquets->write(&why, m_transfers.texts);
    if (!bytes) {
        tellError(10830, BouquetsName, why);
        return {};
    }
    const QByteArray &services = m_document->services()->bytes();
    struct Sending
    {
        const QString &name;
        const QByteArray &bytes;
        // due is false only for services.xml, and only when this window already knows that same
        // box holds these exact bytes, from opening or from an earlier upload. bouquets.xml is
        // always due.
        bool due;
    } sendings[] = {
        // The bouquets name services by their ids: a box without them
        // would show those channels as missing.
        {ServicesName, services, !m_servicesOnBox || m_servicesOnBox->box != boxAddress() || m_servicesOnBox->bytes != services},
        {BouquetsName, *bytes, true},
    };
    QStringList sent;
    setRunning(true);
    for (const Sending &s : sendings) {
        if (!s.due)
            continue;
        // Sent from a working file of this window's own.
        const QString local = m_transfers.places.workFile(QStringLiteral("channels-") + s.name);
        // A failed working copy ends the loop. For services.xml, this also keeps bouquets.xml from
        // being sent.
        if (!writeFileAtomic(local, s.bytes, &why)) {
            tellError(10830, QDir::toNativeSeparators(local), why);
            break;
        }
        // The callback gives uploadBoxFile the local path to send.
        const UploadResult result = uploadBoxFile(m_transfers, boxFileOf(s.name), [&local] { return local; });
        // The working copy is removed whatever the result.
        QFile::remove(local);
        // AlreadyThere lets the loop go on, but only Arrived puts the file's name in the returned
        // list.
        const bool there = result == UploadResult::Arrived || result == UploadResult::AlreadyThere;
        if (result == UploadResult::Arrived)
            sent << s.name;
        if (!there)
            break; // bouquets.xml does not go without the services it names
        // The two entries are told apart by address, since the services entry refers to services
        // itself. Once bouquets.xml is on the box, the edits count as saved.
        if (&s.bytes == &services)
            m_servicesOnBox = KnownServices{boxAddress(), services};
        else
            m_document->markSaved();
    }
    setRunning(false);
    // One status text when no file arrived, another that lists the files that did.
    m_statusText = sent.isEmpty() ? 10833 : 10832;
    m_statusArguments = {sent.join(QLatin1String(", "))};
    applyTexts();
    return sent;
}

void ChannelListWindow::openFromBoxClicked()
{
    openFromBox();
}

void ChannelListWindow::openFilesClicked()
{
    openFiles();
}

void ChannelListWindow::saveClicked()
{
    save();
}

void ChannelListWindow::uploadClicked()
{
    upload();
}

void ChannelListWindow::focusFilter()
{
    m_ui.filter->setFocus(Qt::ShortcutFocusReason);
    // Selecting the filter's text lets typing replace it.
    m_ui.filter->selectAll();
}

// Brings the problems, the buttons and the title up to date after an open or an edit.
void ChannelListWindow::afterEdit()
{
    showProblems();
    updateControls();
    // The title's mark of unsaved edits.
    applyTexts();
}

// Chooses a bouquet row, clamped into range, or -1 when there are none: row 7 of 5 becomes row 4.
// The channel model is only told when the row differs from its current bouquet.
void ChannelListWindow::selectBouquet(int row)
{
    const int count = m_bouquetsModel->rowCount();
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    // Set before the selection changes below, so the currentRowChanged handler sees the row as
    // already chosen and does not call back.
    m_bouquet = row;
    if (m_channelsModel->bouquet() != row)
        m_channelsModel->setBouquet(row);
    if (row >= 0) {
        const QModelIndex index = m_bouquetsModel->index(row, BouquetsModel::NameColumn);
        // Makes the row current and its only selection, then scrolls it into view.
        m_ui.bouquets->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_ui.bouquets->scrollTo(index);
    }
    updateControls();
}

// Selects count rows starting at first, clamped to the list: with 10 rows, first 8 and count 5
// select rows 8 and 9. When the list is empty or count is 0 or less, the selection is cleared.
void ChannelListWindow::selectChannels(int first, int count)
{
    QItemSelectionModel *selection = m_ui.channels->selectionModel();
    const int rows = m_channelsModel->rowCount();
    if (rows == 0 || count <= 0) {
        selection->clear();
        updateControls();
        return;
    }
    first = std::clamp(first, 0, rows - 1);
    const int last = std::min(rows - 1, first + count - 1);
    const QModelIndex top = m_channelsModel->index(first, 0);
    const QItemSelection range(top, m_channelsModel->index(last, ChannelsModel::ColumnCount - 1));
    // Moves the current index without changing the selection; the next line replaces the selection
    // with whole rows.
    selection->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    selection->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui.channels->scrollTo(top);
    updateControls();
}

// Rows of the selected channels in ascending order. moveChannels and removeChannels rely on that
// order for the first and last rows.
std::vector<int> ChannelListWindow::selectedChannels() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_ui.channels->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Enables each control by what is open and chosen. The move buttons stop at the ends: with 3
// bouquets and row 2 chosen, only up is enabled.
void ChannelListWindow::updateControls()
{
    const BouquetList *bouquets = m_document->bouquets();
    const bool open = bouquets != nullptr;
    const bool chosen = open && m_bouquet >= 0;
    const int count = m_bouquetsModel->rowCount();
    const bool channels = chosen && !selectedChannels().empty();
    m_ui.save->setEnabled(open);
    m_ui.upload->setEnabled(open);
    m_ui.undo->setEnabled(open && bouquets->canUndo());
    m_ui.redo->setEnabled(open && bouquets->canRedo());
    m_ui.newBouquet->setEnabled(open);
    for (QPushButton *b : {m_ui.renameBouquet, m_ui.deleteBouquet, m_ui.hidden, m_ui.locked, m_ui.sortChannels})
        b->setEnabled(chosen);
    m_ui.bouquetUp->setEnabled(chosen && m_bouquet > 0);
    m_ui.bouquetDown->setEnabled(chosen && m_bouquet < count - 1);
    for (QPushButton *b : {m_ui.removeChannels, m_ui.channelsUp, m_ui.channelsDown})
        b->setEnabled(channels);
    // Adding needs a chosen bouquet and at least one selected row in the services view.
    m_ui.addChannels->setEnabled(chosen && m_ui.services->selectionModel()->hasSelection());
    // Indexes the bouquets directly and relies on m_bouquet being a row that selectBouquet has
    // clamped.
    const Bouquet *bouquet = chosen ? &bouquets->bouquets()[size_t(m_bouquet)] : nullptr;
    m_ui.hidden->setChecked(bouquet && bouquet->hidden);
    m_ui.locked->setChecked(bouquet && bouquet->locked);
}

// Computes m_problems again from the open lists and refills the list in the same order, so a list
// row indexes m_problems. With no problem a single line says so; with nothing open the list stays
// empty.
void ChannelListWindow::showProblems()
{
    m_problems = m_document->isOpen() ? findChannelProblems(*m_document->bouquets(), *m_document->services())
                                      : std::vector<ChannelProblem>();
    m_ui.problems->clear();
    for (const ChannelProblem &problem : m_problems)
        m_ui.problems->addItem(describeChannelProblem(problem, *m_document->bouquets(), m_transfers.texts));
    if (m_problems.empty() && m_document->isOpen())
        m_ui.problems->addItem(m_transfers.texts.catalogueText(10839));
}

// Chooses the problem's bouquet. A channel problem then selects that channel and focuses the
// channel list; a problem of the bouquet itself (channel -1) focuses the bouquet list.
void ChannelListWindow::goToProblem(int row)
{
    if (row < 0 || row >= int(m_problems.size()))
        return;
    const ChannelProblem problem = m_problems[size_t(row)];
    selectBouquet(problem.bouquet);
    if (problem.channel >= 0) {
        selectChannels(problem.channel, 1);
        m_ui.channels->setFocus();
    } else {
        m_ui.bouquets->setFocus();
    }
}

void ChannelListWindow::newBouquet()
{
    if (!m_document->isOpen())
        return;
    // Inserts below the chosen bouquet, or at the end when none is chosen: with row 2 chosen, the
    // new bouquet goes to row 3.
    const int at = m_bouquet < 0 ? m_bouquetsModel->rowCount() : m_bouquet + 1;
    const QString name = m_transfers.texts.catalogueText(10825);
    m_document->edit([&](BouquetList &list) { list.addBouquet(at, name); });
    // Called after the edit, because the edited handler has kept the previous row chosen.
    selectBouquet(at);
    // Named at once: the name field opens on it.
    m_ui.bouquets->setFocus();
    m_ui.bouquets->edit(m_bouquetsModel->index(at, BouquetsModel::NameColumn));
}

void ChannelListWindow::renameBouquet()
{
    if (m_bouquet < 0)
        return;
    m_ui.bouquets->setFocus();
    // Opens the same in-place name editor that the edit key or a double click opens.
    m_ui.bouquets->edit(m_bouquetsModel->index(m_bouquet, BouquetsModel::NameColumn));
}

void ChannelListWindow::deleteBouquet()
{
    if (m_bouquet < 0)
        return;
    // The row is copied because the lambda runs while the list changes. The reference to the
    // bouquet is used only before the edit.
    const int row = m_bouquet;
    const Bouquet &bouquet = m_document->bouquets()->bouquets()[size_t(row)];
    const QString question = m_transfers.texts.catalogueText(10826)
                                 .replace(QLatin1String("%1"), bouquet.name)
                                 .replace(QLatin1String("%2"), QString::number(bouquet.channels.size()));
    // Asks first, naming the bouquet and its number of channels, with No as the default.
    if (!m_transfers.prompter.questionDefaultNo(messageTitle(), question, PromptIcon::Question))
        return;
    m_document->edit([&](BouquetList &list) { list.removeBouquet(row); });
    // Chooses the same row, which now holds the next bouquet. selectBouquet clamps it when the
    // last bouquet was removed.
    selectBouquet(row);
}

void ChannelListWindow::toggleHidden()
{
    toggleMark(&Bouquet::hidden, &BouquetList::setHidden);
}

void ChannelListWindow::toggleLocked()
{
    toggleMark(&Bouquet::locked, &BouquetList::setLocked);
}

// Flips one mark of the chosen bouquet through its matching setter, so hidden and locked share one
// path. The new value is read before the edit, from the bouquet's current mark.
void ChannelListWindow::toggleMark(bool Bouquet::*mark, void (BouquetList::*set)(int, bool))
{
    if (m_bouquet < 0)
        return;
    const int row = m_bouquet;
    const bool on = !(m_document->bouquets()->bouquets()[size_t(row)].*mark);
    m_document->edit([&](BouquetList &list) { (list.*set)(row, on); });
}

void ChannelListWindow::moveBouquetUp()
{
    moveBouquet(-1);
}

void ChannelListWindow::moveBouquetDown()
{
    moveBouquet(1);
}

// Moves the chosen bouquet one row either way, ignores a move past either end, and keeps the
// bouquet chosen at its new row.
void ChannelListWindow::moveBouquet(int by)
{
    const int from = m_bouquet;
    const int to = from + by;
    if (from < 0 || to < 0 || to >= m_bouquetsModel->rowCount())
        return;
    m_document->edit([&](BouquetList &list) { list.moveBouquet(from, to); });
    selectBouquet(to);
}

void ChannelListWindow::moveChannelsUp()
{
    moveChannels(-1);
}

void ChannelListWindow::moveChannelsDown()
{
    moveChannels(1);
}

void ChannelListWindow::moveChannels(int by)
{
    const std::vector<int> rows = selectedChannels();
    if (m_bouquet < 0 || rows.empty())
        return;
    const int count = m_channelsModel->rowCount();
    const int n = int(rows.size());
    // The chosen channels close up where the first of them goes.
    const int to = std::clamp(rows.front() + by, 0, count - n);
    // A scattered selection always moves, because it closes up even when to equals its first row:
    // rows 0 and 3 moving up end as rows 0 and 1.
    const bool together = rows.back() - rows.front() + 1 == n;
    // A contiguous block that cannot go further returns before edit(), so no edited signal is
    // emitted and the selection stays as it is.
    if (together && to == rows.front())
        return;
    const int bouquet = m_bouquet;
    m_document->edit([&](BouquetList &list) { list.moveChannels(bouquet, rows, to); });
    // The moved block stays selected at its new rows.
    selectChannels(to, n);
}

void ChannelListWindow::removeChannels()
{
    const std::vector<int> rows = selectedChannels();
    if (m_bouquet < 0 || rows.empty())
        return;
    const int bouquet = m_bouquet;
    m_document->edit([&](BouquetList &list) { list.removeChannels(bouquet, rows); });
    // Selects the row where the first removed channel was, which now holds the channel after the
    // block. selectChannels clamps it when the removed channels were the last.
    selectChannels(rows.front(), 1);
}

void ChannelListWindow::sortChannels()
{
    if (m_bouquet < 0)
        return;
    const int bouquet = m_bouquet;
    // Sorts by the names that the open services give the channels.
    m_document->edit([&](BouquetList &list) { list.sortChannels(bouquet, *m_document->services()); });
}

void ChannelListWindow::addChannels()
{
    if (m_bouquet < 0)
        return;
    // servicesOf turns the view's selected rows into indexes into the services list.
    const std::vector<int> chosen = m_servicesFilter->servicesOf(m_ui.services->selectionModel()->selectedRows());
    if (chosen.empty())
        return;
    const std::vector<Service> &all = m_document->services()->services();
    std::vector<Service> services;
    services.reserve(chosen.size());
    for (int i : chosen)
        services.push_back(all[size_t(i)]);
    // Below the channel last chosen, else at the end.
    const QModelIndex current = m_ui.channels->currentIndex();
    // With no current channel the services go to the end; otherwise they go just below it, so a
    // current row of 4 inserts at row 5.
    const int at = current.isValid() ? current.row() + 1 : m_channelsModel->rowCount();
    const int bouquet = m_bouquet;
    m_document->edit([&](BouquetList &list) { list.addChannels(bouquet, at, services); });
    // The new channels come selected, one row for each service.
    selectChannels(at, int(services.size()));
}

// Undo and redo go through edit() like any other change, so the models and the window refresh the
// same way. Neither acts when there is nothing to undo or redo.
void ChannelListWindow::undo()
{
    const BouquetList *bouquets = m_document->bouquets();
    if (bouquets && bouquets->canUndo())
        m_document->edit([](BouquetList &list) { list.undo(); });
}

void ChannelListWindow::redo()
{
    const BouquetList *bouquets = m_document->bouquets();
    if (bouquets && bouquets->canRedo())
        m_document->edit([](BouquetList &list) { list.redo(); });
}
