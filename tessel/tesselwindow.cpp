/*
 * Builds and runs Tessel's viewer window: the logo surface, four command buttons, three check
 * boxes, a status frame and a home page link, each placed by twips. Each button asks for its
 * files, then hands the work to the shared commands, with the last dialog folder remembered in a
 * state file. While a command draws or exports, beginBusy disables every control and starts
 * flashing the caption. rowDone keeps repaints and the timer going between rows, and endBusy
 * restores the window and carries out any close asked for meanwhile. Moving the mouse over the
 * surface shows the colour under it.
 */
#include "tessel/tesselwindow.h"

#include "tessel/bitmapimport.h"
#include "tessel/logosurface.h"
#include "tessel/tesselcommands.h"
#include "base/programplaces.h"
#include "base/statefile.h"
#include "base/dialogfolders.h"
#include "base/filedialogs.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace tessel {

namespace {

constexpr int VersionMajor = 0;
constexpr int VersionMinor = 2;
constexpr int VersionRevision = 3;

// A small mosaic of palette tiles.
QIcon tesselIcon()
{
    // A 32 x 32 black square with four 13 x 13 tiles in a 2 x 2 grid; i % 2 picks the column and i
    // / 2 the row, so tile 3 starts at (17, 17).
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    const QColor tiles[] = {QColor(0, 90, 200), QColor(240, 180, 0), QColor(200, 40, 40), QColor(40, 170, 80)};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(2 + (i % 2) * 15, 2 + (i / 2) * 15, 13, 13), tiles[i]);
    return QIcon(pixmap);
}

} // namespace

MainWindow::MainWindow(Prompter &prompter, const QString &programDir, const QString &homePage, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_prompter(prompter), m_programDir(programDir)
{
    // Beside Marlune's own state in a portable copy; in the user's
    // configuration folder when installed.
    const ProgramPlaces places(m_programDir);
    // Tessel keeps nothing else there: the folder comes with the first
    // thing remembered.
    m_state = std::make_unique<StateFile>(places.configDirAsItIs() + QStringLiteral("/tessel.state"),
                                          [](const QString &folder) { makePrivateFolder(folder); });
    // DialogFolders keeps its folders in m_state and starts from
    // DialogFolders::firstFolder(places).
    m_folders = std::make_unique<DialogFolders>(m_state.get(), DialogFolders::firstFolder(places));

    setObjectName(QStringLiteral("Form1"));
    // 11055 x 10110 twips at 15 twips per pixel gives 737 x 674 pixels after integer division.
    resize(11055 / 15, 10110 / 15);
    setWindowIcon(tesselIcon());

    m_surface = new LogoSurface(this);
    m_surface->setObjectName(QStringLiteral("Picture1"));
    // 10800 x 8640 twips is 720 x 576 pixels at 15 twips per pixel.
    m_surface->setGeometry(twips(120, 120, 10800, 8640));
    // Every mouse move over the surface updates the colour readout.
    m_surface->mouseMoved = [this](QPoint p) { showReadout(p); };

    // One control of the window: its name, caption and place.
    const auto control = [this](auto *widget, const char *name, QRect place) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(place);
        return widget;
    };
    const auto button = [&](const char *name, const QString &text, QRect place) {
        return control(new QPushButton(text, this), name, place);
    };
    const auto check = [&](const char *name, const QString &text, QRect place) {
        return control(new QCheckBox(text, this), name, place);
    };
    m_loadPairButton = button("Command1", QStringLiteral("PAL und RAW laden"), twips(120, 8880, 2415, 375));
    m_loadBitmapButton = button("Command4", QStringLiteral("Bitmap laden"), twips(2640, 8880, 2775, 375));
    m_savePairButton = button("Command3", QStringLiteral("PAL und RAW speichern"), twips(120, 9360, 2415, 375));
    m_saveBitmapButton = button("Command2", QStringLiteral("Bitmap speichern"), twips(2640, 9360, 2775, 375));

    m_logCheck = check("Check1", QStringLiteral("Log"), twips(5520, 8880, 615, 375));
    m_reversedCheck = check("Check2", QStringLiteral("RevRGB"), twips(5520, 9360, 1095, 375));
    m_invertedCheck = check("Check3", QStringLiteral("InvRGB"), twips(5520, 9840, 1095, 255));

    m_statusFrame = new QGroupBox(QStringLiteral("Status"), this);
    m_statusFrame->setObjectName(QStringLiteral("Frame1"));
    m_statusFrame->setGeometry(twips(6840, 8880, 4095, 855));
    // The swatch paints its Base role, which showReadout sets to the colour under the mouse.
    m_swatch = new QWidget(m_statusFrame);
    m_swatch->setObjectName(QStringLiteral("Picture2"));
    m_swatch->setGeometry(twips(120, 240, 495, 495));
    m_swatch->setAutoFillBackground(true);
    m_swatch->setBackgroundRole(QPalette::Base);
    m_swatch->setForegroundRole(QPalette::Text);
    m_statusLabel = new QLabel(m_statusFrame);
    m_statusLabel->setObjectName(QStringLiteral("Label1"));
    m_statusLabel->setGeometry(twips(720, 360, 3255, 255));
    QFont courier(QStringLiteral("Courier"));
    // The TypeWriter hint keeps any fallback font monospaced.
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.75);
    m_statusLabel->setFont(courier);

    m_homePageLink = new QLabel(homePage, this);
    m_homePageLink->setObjectName(QStringLiteral("Label2"));
    m_homePageLink->setGeometry(twips(9240, 9840, 1695, 255));
    QFont sans;
    sans.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    sans.setStyleHint(QFont::SansSerif);
    sans.setPointSizeF(9.75);
    sans.setUnderline(true);
    // Without MS Sans Serif the stand-in font runs wider; keep the address
    // whole inside its place.
    while (sans.pointSizeF() > 6.0 && QFontMetrics(sans).horizontalAdvance(homePage) > m_homePageLink->width())
        sans.setPointSizeF(sans.pointSizeF() - 0.25);
    // The loop stops at 6 pt, so the text may still overflow with a very wide font.
    m_homePageLink->setFont(sans);
    QPalette linkColours = m_homePageLink->palette();
    linkColours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_homePageLink->setPalette(linkColours);
    m_homePageLink->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so clicks reach eventFilter instead.
    m_homePageLink->installEventFilter(this);

    // The tab chain starts at the surface and ends at InvRGB.
    setTabOrder(m_surface, m_loadPairButton);
    setTabOrder(m_loadPairButton, m_logCheck);
    setTabOrder(m_logCheck, m_reversedCheck);
    setTabOrder(m_reversedCheck, m_saveBitmapButton);
    setTabOrder(m_saveBitmapButton, m_savePairButton);
    setTabOrder(m_savePairButton, m_loadBitmapButton);
    setTabOrder(m_loadBitmapButton, m_invertedCheck);

    m_flashTimer = new QTimer(this);
    // A one-second tick: the caption is blank for one second and back for the next.
    m_flashTimer->setInterval(1000);
    connect(m_flashTimer, &QTimer::timeout, this, &MainWindow::flashCaption);

    connect(m_loadPairButton, &QPushButton::clicked, this, &MainWindow::loadPair);
    connect(m_saveBitmapButton, &QPushButton::clicked, this, &MainWindow::saveBitmap);
    connect(m_savePairButton, &QPushButton::clicked, this, &MainWindow::savePair);
    connect(m_loadBitmapButton, &QPushButton::clicked, this, &MainWindow::loadBitmap);
    // At most one of the two reading modes.
    connect(m_reversedCheck, &QCheckBox::clicked, this, [this](bool on) { if (on) m_invertedCheck->setChecked(false); });
    connect(m_invertedCheck, &QCheckBox::clicked, this, [this](bool on) { if (on) m_reversedCheck->setChecked(false); });

    setWindowTitle(caption());
    // The window is centred on the primary screen's free area; without a screen it stays where the
    // system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

QString MainWindow::caption()
{
    // Minor and revision are joined with no dot: 0, 2 and 3 give "Tessel Version 0.23 (BETA)".
    return QStringLiteral("Tessel Version %1.%2%3 (BETA)").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

void MainWindow::beginBusy()
{
    // closeEvent reads m_busy to put off a close.
    m_busy = true;
    for (QWidget *w : std::initializer_list<QWidget *>{m_loadPairButton, m_saveBitmapButton, m_savePairButton, m_loadBitmapButton,
                                                        m_logCheck, m_reversedCheck, m_invertedCheck})
        w->setEnabled(false);
    // The swatch is hidden while busy, because the readout is off then.
    m_swatch->hide();
    m_flashTimer->start();
}

void MainWindow::endBusy()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_loadPairButton, m_saveBitmapButton, m_savePairButton, m_loadBitmapButton,
                                                        m_logCheck, m_reversedCheck, m_invertedCheck})
        w->setEnabled(true);
    m_swatch->show();
    m_flashTimer->stop();
    // Back to the plain caption rather than staying in the last flash state.
    m_flashed = false;
    setWindowTitle(caption());
    m_busy = false;
    if (m_closeWhenIdle)
        QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::flashCaption()
{
    // Each tick inverts the caption; the taskbar entry asks for attention.
    m_flashed = !m_flashed;
    // Flashed ticks show an empty title and alert for 500 ms.
    setWindowTitle(m_flashed ? QString() : caption());
    if (m_flashed)
        QApplication::alert(this, 500);
}

void MainWindow::rowDone()
{
    if (m_rowHook)
        m_rowHook();
    // Repaint and let the timer tick; input waits until the command ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

MainWindow::~MainWindow() = default;

QString MainWindow::openFile(const FileFilter &filter)
{
    // Every dialog of the window shares the TesselFiles folder, so the next dialog opens where the
    // last one ended.
    const QString path = chooseFileToOpen(m_prompter, {filter}, m_folders->folder(FileKind::TesselFiles));
    m_folders->remember(FileKind::TesselFiles, path);
    return path;
}

QString MainWindow::saveFile(const FileFilter &filter, const QString &extension)
{
    const QString path = chooseFileToSave(m_prompter, {filter}, extension, m_folders->folder(FileKind::TesselFiles));
    m_folders->remember(FileKind::TesselFiles, path);
    return path;
}

void MainWindow::loadPair()
{
    // RAW is chosen before PAL; cancelling either dialog stops before anything changes.
    const QString raw = openFile({QStringLiteral("Neutrino RAW (.raw)"), {QStringLiteral("*.raw")}});
    if (raw.isEmpty())
        return;
    const QString pal = openFile({QStringLiteral("Neutrino PAL (.pal)"), {QStringLiteral("*.pal")}});
    if (pal.isEmpty())
        return;
    DrawRequest request;
    request.rawPath = raw;
    request.palPath = pal;
    if (m_logCheck->isChecked()) {
        request.logPath =
            saveFile({QStringLiteral("Log Datei (.txt)"), {QStringLiteral("*.txt")}}, QStringLiteral("txt"));
        // Cancelling the log dialog unticks Log, and drawing goes ahead without a log.
        if (request.logPath.isEmpty())
            m_logCheck->setChecked(false);
    }
    // Reversed wins if both boxes are ticked; the click handlers keep a user from ticking both.
    request.mode = m_reversedCheck->isChecked()   ? ReadingMode::Reversed
                   : m_invertedCheck->isChecked() ? ReadingMode::Inverted
                                           : ReadingMode::Normal;
    beginBusy();
    // The surface's image is passed by reference, so drawPair draws straight into what is shown.
    drawPair(
        m_prompter, request, m_surface->image(),
        [this] {
            m_statusLabel->setText(QStringLiteral("Erzeuge Grafik..."));
            // repaint paints now, because no events run until the first rowDone.
            m_statusLabel->repaint();
            m_surface->clear();
            m_surface->repaint();
        },
        [this](int y) {
            // Only row y is marked for repainting, one pixel high.
            m_surface->update(0, y, LogoWidth, 1);
            rowDone();
        });
    // A full update afterwards covers every drawn row, and also the case where drawPair failed.
    m_surface->update();
    // endBusy runs whether drawPair succeeded or not.
    endBusy();
}

void MainWindow::saveBitmap()
{
    const QString path = saveFile({QStringLiteral("Bitmap (.bmp)"), {QStringLiteral("*.bmp")}}, QStringLiteral("bmp"));
    if (!path.isEmpty())
        saveSurface(m_prompter, m_surface->image(), path);
}

void MainWindow::savePair()
{
    const QString pal =
        saveFile({QStringLiteral("Neutrino Logo (*.pal)"), {QStringLiteral("*.pal")}}, QStringLiteral("pal"));
    // The RAW dialog appears only after a PAL path was chosen; cancelling either one writes
    // nothing.
    const QString raw =
        pal.isEmpty()
            ? QString()
            : saveFile({QStringLiteral("Neutrino Logo (*.raw)"), {QStringLiteral("*.raw")}}, QStringLiteral("raw"));
    if (pal.isEmpty() || raw.isEmpty()) {
        endBusy();
        return;
    }
    beginBusy();
    // Shown before the first row is done, when no count exists yet.
    m_statusLabel->setText(QStringLiteral("Erzeuge PAL..."));
    ExportProgress progress;
    progress.paletteRow = [this](int count) {
        // Each row shows the running count, e.g. "Erzeuge PAL... 1 Farbe".
        m_statusLabel->setText(palettePassStatus(count));
        rowDone();
    };
    progress.rawRow = [this](int p) {
        m_statusLabel->setText(rawPassStatus(p));
        rowDone();
    };
    // The surface cannot change meanwhile: every command is disabled.
    exportPair(m_prompter, m_surface->image(), pal, raw, progress);
    endBusy();
}

void MainWindow::loadBitmap()
{
    const QString path = openFile({QStringLiteral("Bitmap Logo (.bmp)"), {QStringLiteral("*.bmp")}});
    if (path.isEmpty())
        return;
    // When importBitmap yields nothing, the surface keeps its picture.
    if (const std::optional<QImage> fitted = importBitmap(m_prompter, path, true))
        m_surface->setImage(*fitted);
}

void MainWindow::openHomePage()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString address = m_homePageLink->text();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    QDesktopServices::openUrl(QUrl(address));   // no browser: nothing to tell
    QApplication::restoreOverrideCursor();
}

void MainWindow::showReadout(QPoint position)
{
    // The load button is disabled only while a command runs, so no readout happens during one.
    if (!m_loadPairButton->isEnabled())
        return;
    // Positions beyond the surface arrive while a button is held.
    if (!QRect(0, 0, LogoWidth, LogoHeight).contains(position))
        return;
    // The bounds check above makes pixel() read inside the image.
    const QRgb colour = m_surface->image().pixel(position);
    m_statusLabel->setText(readoutText(colour, position.x(), position.y()));
    QPalette swatch = m_swatch->palette();
    swatch.setColor(QPalette::Base, QColor(colour));
    m_swatch->setPalette(swatch);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A long command finishes first; the window closes right after.
    if (m_busy) {
        m_closeWhenIdle = true;
        // Ignoring the event keeps the window open until endBusy closes it.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_homePageLink && event->type() == QEvent::MouseButtonRelease) {
        openHomePage();
        // Returning true consumes the release, so the label does nothing more with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel
