#pragma once

#include "box/backupstore.h"
#include "box/transfercontext.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QUrl;

// The kept versions of the box's files (Extras menu): per box and file,
// newest first with date and size, a small picture of the logos, and
// Restore (through the upload, so the replaced file is kept too), Save as,
// Delete and Open folder. Window-modal over the main window: no other
// transfer starts while it is open, and while its own restore runs its
// buttons are off and it keeps painting.
class BackupsWindow : public QDialog
{
    Q_OBJECT

public:
    // Versions are kept under workDir; Save as opens in saveFolder; openUrl
    // hands a folder to the desktop, false when nothing started.
    BackupsWindow(const TransferContext &transfers, const QString &workDir, const QString &saveFolder,
                  std::function<bool(const QUrl &)> openUrl, QWidget *parent);

    QComboBox *boxes() const { return m_boxes; }
    QListWidget *files() const { return m_files; }
    QTreeWidget *versions() const { return m_versions; }
    QLabel *preview() const { return m_preview; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *saveAsButton() const { return m_saveAs; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *openFolderButton() const { return m_openFolder; }

    // Lists the boxes, files and versions afresh, keeping the selection
    // where it still exists.
    void refresh();

private:
    void showFiles();
    void showVersions();
    void showPreview();
    void updateButtons();
    const BackupVersion *selectedVersion() const;
    QString selectedBox() const;
    QString selectedRemote() const;

    void restore();
    void saveAs();
    void remove();
    void openFolder();

    TransferContext m_transfers;
    QString m_saveFolder;
    BackupStore m_backups;
    std::function<bool(const QUrl &)> m_openUrl;
    QList<BackupVersion> m_shown;
    bool m_running = false;

    QComboBox *m_boxes;
    QListWidget *m_files;
    QTreeWidget *m_versions;
    QLabel *m_preview;
    QLabel *m_empty;
    QPushButton *m_restore;
    QPushButton *m_saveAs;
    QPushButton *m_delete;
    QPushButton *m_openFolder;
};

// The whole-box backup of the Extras menu: the set in the working-files
// place, and a message that lists what was saved and what the box lacks.
void backUpWholeBox(const TransferContext &transfers);
