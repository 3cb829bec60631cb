/*
 * Shows the backup versions a BackupStore keeps and acts on the one selected. Choosing a box
 * refills the files, choosing a file refills the versions, and each change of version updates the
 * preview and which buttons are enabled. Each list is rebuilt under a QSignalBlocker and the next
 * step is then called explicitly, so a rebuild never runs a handler against a half-filled list.
 * Row i of the version tree always matches m_shown[i]. Every action that changes the store ends
 * with refresh(), which rebuilds everything and restores the previous selection where it still
 * exists.
 */
#include "app/backupswindow.h"

#include "base/mpegpicture.h"
#include "base/fileaccess.h"
#include "base/filedialogs.h"
#include "base/texts.h"
#include "lcd/lcdlogo.h"
#include "box/boxfileset.h"
#include "base/connectionsettings.h"
#include "box/uploadbackup.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Layout pixels. The preview label is fixed to this size, and previewOf scales to fit inside it.
constexpr QSize PreviewSize(180, 144);

// The pattern has only numeric fields, so the text has the same shape in every language and can be
// matched or put into messages as it is.
QString shownDate(const BackupVersion &version)
{
    return QLocale().toString(version.taken.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The part after the last '/': "a/b/c" gives "c", and a path without '/' comes back whole.
QString nameOf(const QString &remote)
{
    return remote.section(u'/', -1);
}

// The LCD logo as the box's display shows it, each of its pixels a square
// of whole screen pixels, as large as fits (density: the screen pixels per
// layout pixel); the boot logo's first picture; nothing for the other files
// or what does not decode.
QPixmap previewOf(const BackupVersion &version, const QString &name, qreal density)
{
    QImage picture;
    if (name == QLatin1String("logo-lcd")) {
        // Reads exactly RawSize bytes at most. A shorter file fails the size check and gets no
        // preview.
        const std::optional<QByteArray> raw = readFileHead(version.path, LcdLogo::RawSize);
        if (raw && raw->size() == LcdLogo::RawSize) {
            LcdLogo logo;
            logo.loadRaw(*raw);
            // With density 2 the area is 360 by 288 device pixels, and block is the smaller of
            // 360/Width and 288/Height. It is never less than 1, so a tiny area still shows the
            // logo at one pixel per pixel.
            const int block = qMax(1, qMin(int(PreviewSize.width() * density) / LcdLogo::Width,
                                           int(PreviewSize.height() * density) / LcdLogo::Height));
            // Integer scaling with FastTransformation keeps every logo pixel a sharp square of
            // equal size.
            picture = logo.toImage().scaled(LcdLogo::Width * block, LcdLogo::Height * block, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
            // The pixmap then measures its size divided by density in layout pixels, which fits
            // within PreviewSize.
            picture.setDevicePixelRatio(density);
        }
    } else if (name == QLatin1String("logo-fb")) {
        picture = decodeFirstPicture(version.path);
        if (!picture.isNull())
            picture = picture.scaled(PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A null picture becomes an empty pixmap, which clears the label.
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

} // namespace

// When openUrl is empty, openFolder falls back to QDesktopServices.
BackupsWindow::BackupsWindow(const TransferContext &transfers, const QString &workDir, const QString &saveFolder,
                             std::function<bool(const QUrl &)> openUrl, QWidget *parent)
    : QDialog(parent)
    , m_transfers(transfers)
    , m_saveFolder(saveFolder)
    , m_backups(workDir)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("frmBackups"));
    setWindowTitle(m_transfers.texts.catalogueText(10705));
    // Blocks input to the parent window only, not the whole application.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    m_boxes = new QComboBox(this);
    m_boxes->setObjectName(QStringLiteral("cboBox"));
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("lstFiles"));
    m_versions = new QTreeWidget(this);
    m_versions->setObjectName(QStringLiteral("lstVersions"));
    m_versions->setRootIsDecorated(false);
    m_versions->setHeaderLabels({m_transfers.texts.catalogueText(10710), m_transfers.texts.catalogueText(10711)});
    // The date column takes the spare width; the size column stays as wide as its numbers.
    m_versions->header()->setStretchLastSection(false);
    m_versions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_versions->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_versions->setMinimumWidth(240);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("picPreview"));
    m_preview->setFixedSize(PreviewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    // Shown only while there are no boxes with backups; refresh toggles it.
    m_empty = new QLabel(m_transfers.texts.catalogueText(10718), this);
    m_empty->setObjectName(QStringLiteral("lblEmpty"));

    auto button = [this](const char *name, int text, void (BackupsWindow::*slot)()) {
        auto *b = new QPushButton(m_transfers.texts.catalogueText(text), this);
        b->setObjectName(QLatin1String(name));
        // None of these buttons becomes the default that Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_restore = button("cmdRestore", 10706, &BackupsWindow::restore);
    m_saveAs = button("cmdSaveAs", 10707, &BackupsWindow::saveAs);
    m_delete = button("cmdDelete", 10708, &BackupsWindow::remove);
    m_openFolder = button("cmdOpenFolder", 10709, &BackupsWindow::openFolder);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_restore, m_saveAs, m_delete, m_openFolder})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_boxes, 0, 0);
    grid->addWidget(m_empty, 0, 1, 1, 2);
    grid->addWidget(m_files, 1, 0);
    grid->addWidget(m_versions, 1, 1);
    grid->addWidget(m_preview, 1, 2, Qt::AlignTop);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    resize(720, 320);

    // currentIndexChanged and currentRowChanged carry indexes that the slots ignore; the slots
    // read the current selection themselves.
    connect(m_boxes, &QComboBox::currentIndexChanged, this, &BackupsWindow::showFiles);
    connect(m_files, &QListWidget::currentRowChanged, this, &BackupsWindow::showVersions);
    connect(m_versions, &QTreeWidget::currentItemChanged, this, [this] {
        showPreview();
        updateButtons();
    });
    // Nothing is selected yet, so this picks the first box, its first file and that file's first
    // version.
    refresh();
}

void BackupsWindow::refresh()
{
    // The selection is read before the lists are cleared. The version is kept by its path, because
    // the pointer into m_shown dies when showVersions replaces the list.
    const QString box = selectedBox();
    const QString remote = selectedRemote();
    const BackupVersion *version = selectedVersion();
    const QString versionPath = version ? version->path : QString();

    QStringList boxes = m_backups.boxes();
    // The box of the connection settings first: that is where Restore sends.
    const ConnectionSettings *settings = m_transfers.settings();
    const QString current = settings ? safeBackupFolderName(settings->IP()) : QString();
    // removeAll reports whether the box was present, so a box without backups is never added. With
    // no settings the name is empty and the order stays as the store gives it.
    if (boxes.removeAll(current) > 0)
        boxes.prepend(current);
    {
        const QSignalBlocker block(m_boxes);
        m_boxes->clear();
        m_boxes->addItems(boxes);
        // A box that has vanished gives indexOf -1, which qMax turns into the first entry; an
        // empty list leaves the combo with no current text.
        m_boxes->setCurrentIndex(qMax(0, int(boxes.indexOf(box))));
    }
    m_empty->setVisible(boxes.isEmpty());
    showFiles();
    // Selecting the file again fires currentRowChanged, which runs showVersions and selects its
    // first version; the loop below then moves to the kept version.
    if (!remote.isEmpty()) {
        const QList<QListWidgetItem *> same = m_files->findItems(remote, Qt::MatchExactly);
        if (!same.isEmpty())
            m_files->setCurrentItem(same.first());
    }
    // Matching by path works because each tree row i is built from m_shown[i].
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).path == versionPath)
            m_versions->setCurrentItem(m_versions->topLevelItem(i));
}

void BackupsWindow::showFiles()
{
    {
        const QSignalBlocker block(m_files);
        m_files->clear();
        if (!selectedBox().isEmpty())
            m_files->addItems(m_backups.remotePaths(selectedBox()));
    }
    // Outside the blocker, so moving to row 0 runs showVersions through the signal. The explicit
    // call below also covers an empty list, where the row stays -1, no signal fires and the old
    // versions still have to be cleared.
    m_files->setCurrentRow(m_files->count() > 0 ? 0 : -1);
    showVersions();
}

void BackupsWindow::showVersions()
{
    // m_shown is replaced before the tree is rebuilt, which invalidates any pointer from
    // selectedVersion.
    m_shown = selectedRemote().isEmpty() ? QList<BackupVersion>() : m_backups.versions(selectedBox(), selectedRemote());
    {
        const QSignalBlocker block(m_versions);
        m_versions->clear();
        // Plain digits, as the window gives byte counts elsewhere: the
        // system locale's grouping need not be the window's language.
        for (const BackupVersion &version : m_shown) {
            // A version that belongs to a whole-box set shows text 10780 with its date in place of
            // %1.
            const QString date = version.set.isEmpty()
                ? shownDate(version)
                : m_transfers.texts.catalogueText(10780).replace(QLatin1String("%1"), shownDate(version));
            auto *item = new QTreeWidgetItem(m_versions, {date, QString::number(version.size)});
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Still under the blocker, so currentItemChanged does not fire; the preview and buttons
        // are updated explicitly below.
        if (!m_shown.isEmpty())
            m_versions->setCurrentItem(m_versions->topLevelItem(0));
    }
    showPreview();
    updateButtons();
}

void BackupsWindow::showPreview()
{
    const BackupVersion *version = selectedVersion();
    // The file's name chooses the kind of preview, and the label's own pixel ratio sets the
    // density.
    m_preview->setPixmap(version ? previewOf(*version, nameOf(selectedRemote()), m_preview->devicePixelRatioF()) : QPixmap());
}

void BackupsWindow::updateButtons()
{
    // m_running turns everything off while a restore runs.
    const bool chosen = selectedVersion() != nullptr && !m_running;
    const ConnectionSettings *settings = m_transfers.settings();
    // Restore sends to the box of the connection settings only.
    const bool thisBox = settings && safeBackupFolderName(settings->IP()) == selectedBox();
    // Restore also needs the file to be one of the known box files, because restoreBackup sends it
    // as that file.
    m_restore->setEnabled(chosen && thisBox && findBoxFile(nameOf(selectedRemote())));
    m_saveAs->setEnabled(chosen);
    // A file of a whole-box set goes only with its set.
    m_delete->setEnabled(chosen && selectedVersion()->set.isEmpty());
    m_openFolder->setEnabled(!selectedRemote().isEmpty() && !m_running);
    m_boxes->setEnabled(!m_running);
    m_files->setEnabled(!m_running);
    m_versions->setEnabled(!m_running);
}

const BackupVersion *BackupsWindow::selectedVersion() const
{
    // -1 when nothing is current, and any row without an entry in m_shown gives null.
    const int row = m_versions->currentItem() ? m_versions->indexOfTopLevelItem(m_versions->currentItem()) : -1;
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

QString BackupsWindow::selectedBox() const
{
    // Empty when the combo is empty.
    return m_boxes->currentText();
}

QString BackupsWindow::selectedRemote() const
{
    return m_files->currentItem() ? m_files->currentItem()->text() : QString();
}

// The path and the remote path are copied before refresh(), which replaces m_shown and with it
// version.
void BackupsWindow::restore()
{
    const BackupVersion *version = selectedVersion();
    const BoxFile *file = version ? findBoxFile(nameOf(selectedRemote())) : nullptr;
    if (!file)
        return;
    const QString path = version->path;
    // Exactly where it came from; versions kept before that was recorded
    // by their folder.
    const QString remote = version->remotePath.isEmpty() ? selectedRemote() : version->remotePath;
    // restoreBackup runs synchronously. The buttons are switched off first, and refresh()
    // afterwards shows the version the upload kept of the file it replaced.
    m_running = true;
    updateButtons();
    restoreBackup(m_transfers, *file, path, remote);
    m_running = false;
    refresh();
}

void BackupsWindow::saveAs()
{
    const BackupVersion *version = selectedVersion();
    if (!version)
        return;
    const QString source = version->path;
    const FileFilter filter{nameOf(selectedRemote()), {QStringLiteral("*.*")}};
    // An empty target means the user cancelled.
    const QString target = chooseFileToSave(m_transfers.prompter, {filter}, QString(), m_saveFolder);
    if (target.isEmpty())
        return;
    QString reason;
    // Reads up to BackupMaxBytes bytes. Failing to read or to write gives the same message 10500
    // with the target and the reason.
    const std::optional<QByteArray> bytes = readFileHead(source, BackupMaxBytes, &reason);
    if (!bytes || !writeFileAtomic(target, *bytes, &reason))
        showMessage(m_transfers.prompter, m_transfers.texts.catalogueText(10500).arg(target, reason), PromptIcon::Error);
}

void BackupsWindow::remove()
{
    const BackupVersion *version = selectedVersion();
    if (!version)
        return;
    // A copy, because the question and refresh() outlive the pointer's validity.
    const BackupVersion chosen = *version;
    const QString question = m_transfers.texts.catalogueText(10712)
                                 .replace(QLatin1String("%1"), nameOf(selectedRemote()))
                                 .replace(QLatin1String("%2"), shownDate(chosen));
    // Declining returns without any change or refresh.
    if (!m_transfers.prompter.question(messageTitle(), question, PromptIcon::Question))
        return;
    QString reason;
    if (!BackupStore::remove(chosen, &reason))
        showMessage(m_transfers.prompter,
                    m_transfers.texts.catalogueText(10713).arg(QDir::toNativeSeparators(chosen.path), reason),
                    PromptIcon::Error);
    // Runs after a failure too, so the list reflects whatever the store now holds.
    refresh();
}

void BackupsWindow::openFolder()
{
    const BackupVersion *version = selectedVersion();
    // A version from a set opens that set's folder; otherwise the store's folder for the box and
    // file.
    const QString folder = version && !version->set.isEmpty() ? version->set
                                                              : m_backups.folderOf(selectedBox(), selectedRemote());
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool started = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!started)
        showMessage(m_transfers.prompter, m_transfers.texts.catalogueText(10719).arg(QDir::toNativeSeparators(folder)),
                    PromptIcon::Error);
}

void backUpWholeBox(const TransferContext &transfers)
{
    // The summary uses the error icon whenever the set is not complete.
    const BoxSetReport report = backUpBoxSet(transfers);
    // A connection that failed has been told by the transfer frame.
    if (report.reached)
        showMessage(transfers.prompter, boxSetSummary(transfers, report),
                    report.complete() ? PromptIcon::Information : PromptIcon::Error);
}
