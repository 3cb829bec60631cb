#pragma once

#include "bootlogo/bootlogoload.h"
#include "box/transfercontext.h"
#include "ui/tabpage.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MediaPlayer;

// The boot-logo page, Frame7(1): load, transfer and save buttons, the
// bit-rate box, the preview and the status line. Loading and saving run in
// the BootLogoLoader it owns, which the command line uses too.
class BootLogoPage : public TabPage, public BootLogoView
{
    Q_OBJECT

public:
    // Transfers run with transfers; loads and the encoder with boot.
    BootLogoPage(const TransferContext &transfers, const BootLogoContext &boot, QWidget *parent = nullptr);

    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    QGroupBox *frame3() const { return m_frame3; }
    QLineEdit *text1() const { return m_text1; }
    MediaPlayer *mediaPlayer1() const { return m_mediaPlayer1; }
    QLabel *label1() const { return m_label1; }
    QLabel *label3() const { return m_label3; }

    // The preview lets go of its file and shows nothing.
    void Player_reset() override;
    // Gives the preview a file to show (the current boot logo), then sets
    // its size: height first, then width.
    void Player_show(const QString &path) override;
    // The current boot logo: the path the preview shows, "" when none.
    QString currentLogo() const override;
    QString bitRateText() const override;
    void setBitRateText(const QString &text) override;

    // Loads a boot logo or a picture (File_open has switched to this page).
    void FB_load(const QString &path) { m_loader->FB_load(path); }
    void Command11() { m_loader->Command11(); }
    void Command14() { m_loader->Command14(); }
    qint16 Border_x() const { return m_loader->Border_x(); }
    qint16 Border_y() const { return m_loader->Border_y(); }
    BootLogoLoader &loader() { return *m_loader; }

    // Label1: shown and repainted at once.
    void setStatusText(const QString &text);

private:
    QGroupBox *m_frame3 = nullptr;
    QLineEdit *m_text1 = nullptr;
    MediaPlayer *m_mediaPlayer1 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label3 = nullptr;
    std::unique_ptr<BootLogoLoader> m_loader;
    TransferContext m_transfers;
};
