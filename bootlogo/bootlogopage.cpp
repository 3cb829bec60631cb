/*
 * Builds the boot-logo tab: four command buttons, a bit-rate box, a preview with a drop rim behind
 * it, and a status line. The page is the view of the BootLogoLoader it owns, so loading goes
 * through the loader and comes back through clearPreview, showInPreview, currentLogo and the
 * bit-rate accessors. The path the preview shows is the current logo. Saving copies that file and
 * shows it in the preview again afterwards.
 */
#include "bootlogo/bootlogopage.h"

#include "bootlogo/mediaplayer.h"
#include "ui/droprouter.h"
#include "base/busystate.h"
#include "base/dialogfolders.h"
#include "base/fileaccess.h"
#include "base/filedialogs.h"
#include "base/systemreason.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/logotransfers.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BootLogoPage::BootLogoPage(const TransferContext &transfers, const BootLogoContext &boot, QWidget *parent)
    : TabPage(boot.texts, parent)
    , m_transfers(transfers)
    , m_boot(boot)
{
    // Logo laden, Logo Download (FTP), Logo Upload (FTP), Logo speichern (M1V).
    const struct { int number; int textId; int y; } buttons[] = {
        {11, 10022, 8},
        {12, 10023, 40},
        {13, 10024, 72},
        {14, 10025, 104},
    };
    // The buttons are 25 high and 32 apart from y 8, so the last ends at 129 and the bit-rate box
    // follows at 136.
    for (const auto &b : buttons)
        addCommand(b.number, b.textId, QRect(0, b.y, 129, 25));
    // The loader is given this page as its view, so the preview and bit-rate box must exist before
    // any load runs.
    m_loader = std::make_unique<BootLogoLoader>(boot, *this);
    connect(command(11), &QPushButton::clicked, this, [this] { openBootLogo(); });
    connect(command(14), &QPushButton::clicked, this, [this] { saveBootLogo(); });

    m_bitRateFrame = new QGroupBox(QStringLiteral("Bit/s (bei Enkodierung)"), this);
    m_bitRateFrame->setObjectName(QStringLiteral("Frame3"));
    m_bitRateFrame->setGeometry(0, 136, 129, 41);
    // Eight characters allow a rate of at most 99999999.
    m_bitRateEdit = new QLineEdit(QStringLiteral("10000000"), m_bitRateFrame);
    m_bitRateEdit->setObjectName(QStringLiteral("Text1"));
    m_bitRateEdit->setGeometry(8, 16, 113, 19);
    m_bitRateEdit->setMaxLength(8);

    // dropRim lies under the preview and takes drops on its uncovered rim.
    m_dropRim = new QLabel(QStringLiteral("Label3"), this);
    m_dropRim->setObjectName(QStringLiteral("Label3"));
    // Created before the preview and so stacked under it; at 217 x 169 against 210 x 167 it shows
    // a 7-pixel rim on the right and 2 at the bottom until showInPreview resizes the preview.
    m_dropRim->setGeometry(152, 8, 217, 169);
    m_dropRim->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_mediaPlayer = new MediaPlayer(this);
    m_mediaPlayer->setObjectName(QStringLiteral("MediaPlayer1"));
    m_mediaPlayer->setGeometry(152, 8, 210, 167);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("Label1"));
    m_statusLabel->setGeometry(152, 178, 273, 15);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    m_statusLabel->setFont(font);

    // The preview is looked up on each click, not once here.
    connect(command(12), &QPushButton::clicked, this, [this] { downloadBootLogo(m_transfers, bootLogoPreviewOf(*this)); });
    connect(command(13), &QPushButton::clicked, this, [this] { uploadBootLogo(m_transfers, bootLogoPreviewOf(*this)); });
}

void BootLogoPage::applyTexts()
{
    applyCommandTexts();
    // Replaces the literal title given in the constructor.
    m_bitRateFrame->setTitle(m_texts.catalogueText(10040));
}

void BootLogoPage::setControlsEnabled(bool enabled)
{
    setCommandsEnabled(enabled);
    m_bitRateFrame->setEnabled(enabled);
    m_bitRateEdit->setEnabled(enabled);
    m_mediaPlayer->setEnabled(enabled);
}

void BootLogoPage::installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers)
{
    // Pictures dropped here are opened by content like any other file; the
    // preview itself takes no drops.
    blockers.insert(m_mediaPlayer);
    DropRouter::install(this, fileOpen, &blockers);
    // The same four command numbers the constructor creates.
    for (int k = 11; k <= 14; ++k)
        DropRouter::install(command(k), fileOpen);
    for (QWidget *w : std::initializer_list<QWidget *>{m_bitRateFrame, m_bitRateEdit, m_statusLabel, m_dropRim})
        DropRouter::install(w, fileOpen);
}

void BootLogoPage::clearPreview()
{
    m_mediaPlayer->reset();
}

void BootLogoPage::showInPreview(const QString &path)
{
    m_mediaPlayer->setFileName(path);
    m_mediaPlayer->setHeightTwips(2565);
    m_mediaPlayer->setWidthTwips(3206);
}

QString BootLogoPage::currentLogo() const
{
    return m_mediaPlayer->fileName();
}

QString BootLogoPage::bitRateText() const
{
    return m_bitRateEdit->text();
}

void BootLogoPage::setBitRateText(const QString &text)
{
    m_bitRateEdit->setText(text);
}

void BootLogoPage::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
    // Paints at once, so the text shows during work that does not return to the event loop.
    m_statusLabel->repaint();
}

void BootLogoPage::openBootLogo()
{
    const BusyScope busy(m_boot.busy);
    const QString path = chooseFileToOpen(m_boot.prompter, {{QStringLiteral("Logo (*.*)"), {QStringLiteral("*.*")}}},
                                          m_boot.places.dialogFolder(FileKind::BootLogos));
    // Runs before the empty check below, so a cancelled dialog also reaches rememberDialogFolder.
    m_boot.places.rememberDialogFolder(FileKind::BootLogos, path);
    // Lets the closed dialog's area repaint before the load starts.
    m_boot.busy.processEvents();
    loadBootLogo(path);
}

void BootLogoPage::saveBootLogo()
{
    const QString source = currentLogo();
    // Without a logo there is nothing to copy, and no dialog or busy state is opened.
    if (source.isEmpty())
        return;
    BusyScope busy(m_boot.busy);
    QString target = chooseFileToSave(m_boot.prompter, {{QStringLiteral("logo-fb (M1V)"), {QStringLiteral("*.m1v")}}},
                                      QStringLiteral("m1v"), m_boot.places.dialogFolder(FileKind::BootLogos),
                                      QStringLiteral("logo-fb.m1v"));
    m_boot.places.rememberDialogFolder(FileKind::BootLogos, target);
    if (target.isEmpty())
        return;
    // A name without an ending gets the logo's, as the bitmap save does;
    // another ending would hide what the file is, so it is refused.
    if (target.right(3).toUpper() != QLatin1String("M1V")) {
        // For example "logo.png" is refused and "logo" becomes "logo.m1v".
        if (!QFileInfo(target).suffix().isEmpty()) {
            showMessage(m_boot.prompter, m_boot.texts.catalogueText(10645).replace(QStringLiteral("%1"), target),
                        PromptIcon::Error);
            return;
        }
        target += QStringLiteral(".m1v");
    }
    m_boot.busy.setStatusText(m_boot.texts.catalogueText(10089));
    m_boot.busy.processEvents();
    // The preview lets go of its file while the copy runs.
    clearPreview();
    QString error;
    // Saving onto the source itself is skipped, which counts as success.
    if (source != target && !File_copy(source, target, &error))
        showMessage(m_boot.prompter,
                    m_boot.texts.catalogueText(10522).arg(target, localisedReason(error, m_boot.texts)),
                    PromptIcon::Error);
    // Shows the source again, also after a failed copy.
    showInPreview(source);
    m_boot.busy.setStatusText(QString());
    // The busy state ends before the last processEvents, so that call runs with the page no longer
    // busy.
    busy.unlock();
    m_boot.busy.processEvents();
}
