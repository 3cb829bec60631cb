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

// Tessel's one window, Form1: the surface, the four commands, the three
// check boxes, the status frame and the home-page link.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(Prompter &prompter, const QString &programDir, const QString &homePage, QWidget *parent = nullptr);
    ~Form1() override;

    static QString caption();   // "Tessel Version 0.23 (BETA)"

    void Command1_Click();   // PAL und RAW laden
    void Command2_Click();   // Bitmap speichern
    void Command3_Click();   // PAL und RAW speichern
    void Command4_Click();   // Bitmap laden
    void Label2_Click();     // home page
    void Busy_begin();
    void Busy_end();
    void Timer1_Timer();
    void Picture1_MouseMove(QPoint position);

    LogoSurface *Picture1() const { return m_picture1; }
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
    LogoSurface *m_picture1;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QPushButton *m_command3;
    QPushButton *m_command4;
    QCheckBox *m_check1;
    QCheckBox *m_check2;
    QCheckBox *m_check3;
    QGroupBox *m_frame1;
    QWidget *m_picture2;
    QLabel *m_label1;
    QLabel *m_label2;
    QTimer *m_timer1;
    bool m_flashed = false;
    bool m_busy = false;
    bool m_closeWhenIdle = false;
    std::function<void()> m_rowHook;
};

} // namespace tessel
