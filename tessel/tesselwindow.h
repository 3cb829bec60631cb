#pragma once

#include "base/prompter.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class DialogFolders;
class Prompter;
class StateFile;

namespace tessel {

class LogoSurface;

// Tessel's one window, MainWindow: the surface, the four commands, the three
// check boxes, the status frame and the home-page link.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    MainWindow(Prompter &prompter, const QString &programDir, const QString &homePage, QWidget *parent = nullptr);
    ~MainWindow() override;

    static QString caption();   // "Tessel Version 0.23 (BETA)"

    void loadPair();   // PAL und RAW laden
    void saveBitmap();   // Bitmap speichern
    void savePair();   // PAL und RAW speichern
    void loadBitmap();   // Bitmap laden
    void openHomePage();     // home page
    void beginBusy();
    void endBusy();
    void flashCaption();
    void showReadout(QPoint position);

    LogoSurface *logoSurface() const { return m_surface; }
    // Called after every row of a long command, before events are let
    // through (tests look at the busy window here).
    void setRowHook(std::function<void()> hook) { m_rowHook = std::move(hook); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rowDone();
    // The file dialogs, opening where the last one of Tessel's was left.
    QString openFile(const FileFilter &filter);
    QString saveFile(const FileFilter &filter, const QString &extension);

    Prompter &m_prompter;
    QString m_programDir;
    std::unique_ptr<StateFile> m_state;
    std::unique_ptr<DialogFolders> m_folders;
    LogoSurface *m_surface;
    QPushButton *m_loadPairButton;
    QPushButton *m_saveBitmapButton;
    QPushButton *m_savePairButton;
    QPushButton *m_loadBitmapButton;
    QCheckBox *m_logCheck;
    QCheckBox *m_reversedCheck;
    QCheckBox *m_invertedCheck;
    QGroupBox *m_statusFrame;
    QWidget *m_swatch;
    QLabel *m_statusLabel;
    QLabel *m_homePageLink;
    QTimer *m_flashTimer;
    bool m_flashed = false;
    bool m_busy = false;
    bool m_closeWhenIdle = false;
    std::function<void()> m_rowHook;
};

} // namespace tessel
