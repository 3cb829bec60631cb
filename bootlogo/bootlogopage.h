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

// The boot-logo page, tabPage(1): load, transfer and save buttons, the
// bit-rate box, the preview and the status line. Its open and save buttons
// are its own; loading runs in the BootLogoLoader it owns, which the
// command line uses too.
class BootLogoPage : public TabPage, public BootLogoView
{
    Q_OBJECT

public:
    // Transfers run with transfers; loads and the encoder with boot.
    BootLogoPage(const TransferContext &transfers, const BootLogoContext &boot, QWidget *parent = nullptr);

    QString tabCaption() const override { return QStringLiteral("                 logo-fb                 "); }
    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    QGroupBox *bitRateFrame() const { return m_bitRateFrame; }
    QLineEdit *bitRateEdit() const { return m_bitRateEdit; }
    MediaPlayer *mediaPlayer() const { return m_mediaPlayer; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *dropRim() const { return m_dropRim; }

    // The preview lets go of its file and shows nothing.
    void clearPreview() override;
    // Gives the preview a file to show (the current boot logo), then sets
    // its size: height first, then width.
    void showInPreview(const QString &path) override;
    // The current boot logo: the path the preview shows, "" when none.
    QString currentLogo() const override;
    QString bitRateText() const override;
    void setBitRateText(const QString &text) override;

    // Loads a boot logo or a picture (openByContent has switched to this page).
    void loadBootLogo(const QString &path) { m_loader->loadBootLogo(path); }
    // "Logo laden": asks for a file and loads it.
    void openBootLogo();
    // "Logo speichern (M1V)": copies the current boot logo where the user says.
    void saveBootLogo();
    qint16 sideBorder() const { return m_loader->sideBorder(); }
    qint16 topBorder() const { return m_loader->topBorder(); }
    BootLogoLoader &loader() { return *m_loader; }

    // statusLabel: shown and repainted at once.
    void setStatusText(const QString &text);

private:
    QGroupBox *m_bitRateFrame = nullptr;
    QLineEdit *m_bitRateEdit = nullptr;
    MediaPlayer *m_mediaPlayer = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_dropRim = nullptr;
    std::unique_ptr<BootLogoLoader> m_loader;
    TransferContext m_transfers;
    BootLogoContext m_boot;
};
