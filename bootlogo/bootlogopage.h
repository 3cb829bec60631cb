#pragma once

#include "tabstrip/tabpage.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MediaPlayer;

// The boot-logo page, Frame7(1): load, transfer and save buttons, the
// bit-rate box, the preview and the status line.
class BootLogoPage : public TabPage
{
    Q_OBJECT

public:
    BootLogoPage(Shell &shell, QWidget *parent = nullptr);

    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    QGroupBox *frame3() const { return m_frame3; }
    QLineEdit *text1() const { return m_text1; }
    MediaPlayer *mediaPlayer1() const { return m_mediaPlayer1; }
    QLabel *label1() const { return m_label1; }
    QLabel *label3() const { return m_label3; }

    // The preview lets go of its file and shows nothing.
    void Player_reset();
    // Gives the preview a file to show (the current boot logo), then sets
    // its size: height first, then width.
    void Player_show(const QString &path);
    // The current boot logo: the path the preview shows, "" when none.
    QString currentLogo() const;

    // Label1: shown and repainted at once.
    void setStatusText(const QString &text);

private:
    QGroupBox *m_frame3 = nullptr;
    QLineEdit *m_text1 = nullptr;
    MediaPlayer *m_mediaPlayer1 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label3 = nullptr;
};
