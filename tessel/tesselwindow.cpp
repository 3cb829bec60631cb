#include "tessel/tesselwindow.h"

#include "tessel/bitmapimport.h"
#include "tessel/logosurface.h"
#include "tessel/tesselcommands.h"
#include "base/programplaces.h"
#include "base/statefile.h"
#include "base/dialogfolders.h"
#include "base/fileboxes.h"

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

// The layout is given in twips: 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// A small mosaic of palette tiles.
QIcon tesselIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    const QColor tiles[] = {QColor(0, 90, 200), QColor(240, 180, 0), QColor(200, 40, 40), QColor(40, 170, 80)};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(2 + (i % 2) * 15, 2 + (i / 2) * 15, 13, 13), tiles[i]);
    return QIcon(pixmap);
}

} // namespace

Form1::Form1(Prompter &prompter, const QString &programDir, const QString &homePage, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_prompter(prompter), m_programDir(programDir)
{
    // Beside Marlune's own state in a portable copy; in the user's
    // configuration folder when installed.
    const ProgramPlaces places(m_programDir);
    m_state = std::make_unique<StateFile>(places.configDir() + QStringLiteral("/tessel.state"));
    m_folders = std::make_unique<DialogFolders>(m_state.get(), DialogFolders::firstFolder(places));

    setObjectName(QStringLiteral("Form1"));
    resize(11055 / 15, 10110 / 15);
    setWindowIcon(tesselIcon());

    m_picture1 = new LogoSurface(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(twips(120, 120, 10800, 8640));
    m_picture1->mouseMoved = [this](QPoint p) { Picture1_MouseMove(p); };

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
    m_command1 = button("Command1", QStringLiteral("PAL und RAW laden"), twips(120, 8880, 2415, 375));
    m_command4 = button("Command4", QStringLiteral("Bitmap laden"), twips(2640, 8880, 2775, 375));
    m_command3 = button("Command3", QStringLiteral("PAL und RAW speichern"), twips(120, 9360, 2415, 375));
    m_command2 = button("Command2", QStringLiteral("Bitmap speichern"), twips(2640, 9360, 2775, 375));

    m_check1 = check("Check1", QStringLiteral("Log"), twips(5520, 8880, 615, 375));
    m_check2 = check("Check2", QStringLiteral("RevRGB"), twips(5520, 9360, 1095, 375));
    m_check3 = check("Check3", QStringLiteral("InvRGB"), twips(5520, 9840, 1095, 255));

    m_frame1 = new QGroupBox(QStringLiteral("Status"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twips(6840, 8880, 4095, 855));
    m_picture2 = new QWidget(m_frame1);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(twips(120, 240, 495, 495));
    m_picture2->setAutoFillBackground(true);
    m_picture2->setBackgroundRole(QPalette::Base);
    m_picture2->setForegroundRole(QPalette::Text);
    m_label1 = new QLabel(m_frame1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twips(720, 360, 3255, 255));
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.75);
    m_label1->setFont(courier);

    m_label2 = new QLabel(homePage, this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(twips(9240, 9840, 1695, 255));
    QFont sans;
    sans.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    sans.setStyleHint(QFont::SansSerif);
    sans.setPointSizeF(9.75);
    sans.setUnderline(true);
    // Without MS Sans Serif the stand-in font runs wider; keep the address
    // whole inside its place.
    while (sans.pointSizeF() > 6.0 && QFontMetrics(sans).horizontalAdvance(homePage) > m_label2->width())
        sans.setPointSizeF(sans.pointSizeF() - 0.25);
    m_label2->setFont(sans);
    QPalette linkColours = m_label2->palette();
    linkColours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_label2->setPalette(linkColours);
    m_label2->setCursor(Qt::PointingHandCursor);
    m_label2->installEventFilter(this);

    setTabOrder(m_picture1, m_command1);
    setTabOrder(m_command1, m_check1);
    setTabOrder(m_check1, m_check2);
    setTabOrder(m_check2, m_command2);
    setTabOrder(m_command2, m_command3);
    setTabOrder(m_command3, m_command4);
    setTabOrder(m_command4, m_check3);

    m_timer1 = new QTimer(this);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    // At most one of the two reading modes.
    connect(m_check2, &QCheckBox::clicked, this, [this](bool on) { if (on) m_check3->setChecked(false); });
    connect(m_check3, &QCheckBox::clicked, this, [this](bool on) { if (on) m_check2->setChecked(false); });

    setWindowTitle(caption());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
}

QString Form1::caption()
{
    return QStringLiteral("Tessel Version %1.%2%3 (BETA)").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

void Form1::Busy_begin()
{
    m_busy = true;
    for (QWidget *w : std::initializer_list<QWidget *>{m_command1, m_command2, m_command3, m_command4,
                                                        m_check1, m_check2, m_check3})
        w->setEnabled(false);
    m_picture2->hide();
    m_timer1->start();
}

void Form1::Busy_end()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_command1, m_command2, m_command3, m_command4,
                                                        m_check1, m_check2, m_check3})
        w->setEnabled(true);
    m_picture2->show();
    m_timer1->stop();
    // Back to the plain caption rather than staying in the last flash state.
    m_flashed = false;
    setWindowTitle(caption());
    m_busy = false;
    if (m_closeWhenIdle)
        QTimer::singleShot(0, this, &QWidget::close);
}

void Form1::Timer1_Timer()
{
    // Each tick inverts the caption; the taskbar entry asks for attention.
    m_flashed = !m_flashed;
    setWindowTitle(m_flashed ? QString() : caption());
    if (m_flashed)
        QApplication::alert(this, 500);
}

void Form1::rowDone()
{
    if (m_rowHook)
        m_rowHook();
    // Repaint and let the timer tick; input waits until the command ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Form1::~Form1() = default;

QString Form1::openFile(const FileFilter &filter)
{
    const QString path = FileBox_open(m_prompter, {filter}, m_folders->folder(FileKind::TesselFiles));
    m_folders->remember(FileKind::TesselFiles, path);
    return path;
}

QString Form1::saveFile(const FileFilter &filter, const QString &extension)
{
    const QString path = FileBox_save(m_prompter, {filter}, extension, m_folders->folder(FileKind::TesselFiles));
    m_folders->remember(FileKind::TesselFiles, path);
    return path;
}

void Form1::Command1_Click()
{
    const QString raw = openFile({QStringLiteral("Neutrino RAW (.raw)"), {QStringLiteral("*.raw")}});
    if (raw.isEmpty())
        return;
    const QString pal = openFile({QStringLiteral("Neutrino PAL (.pal)"), {QStringLiteral("*.pal")}});
    if (pal.isEmpty())
        return;
    DrawRequest request;
    request.rawPath = raw;
    request.palPath = pal;
    if (m_check1->isChecked()) {
        request.logPath =
            saveFile({QStringLiteral("Log Datei (.txt)"), {QStringLiteral("*.txt")}}, QStringLiteral("txt"));
        if (request.logPath.isEmpty())
            m_check1->setChecked(false);
    }
    request.mode = m_check2->isChecked()   ? ReadingMode::Reversed
                   : m_check3->isChecked() ? ReadingMode::Inverted
                                           : ReadingMode::Normal;
    Busy_begin();
    Pair_draw(
        m_prompter, request, m_picture1->image(),
        [this] {
            m_label1->setText(QStringLiteral("Erzeuge Grafik..."));
            m_label1->repaint();
            m_picture1->clear();
            m_picture1->repaint();
        },
        [this](int y) {
            m_picture1->update(0, y, LogoWidth, 1);
            rowDone();
        });
    m_picture1->update();
    Busy_end();
}

void Form1::Command2_Click()
{
    const QString path = saveFile({QStringLiteral("Bitmap (.bmp)"), {QStringLiteral("*.bmp")}}, QStringLiteral("bmp"));
    if (!path.isEmpty())
        Surface_save(m_prompter, m_picture1->image(), path);
}

void Form1::Command3_Click()
{
    const QString pal =
        saveFile({QStringLiteral("Neutrino Logo (*.pal)"), {QStringLiteral("*.pal")}}, QStringLiteral("pal"));
    const QString raw =
        pal.isEmpty()
            ? QString()
            : saveFile({QStringLiteral("Neutrino Logo (*.raw)"), {QStringLiteral("*.raw")}}, QStringLiteral("raw"));
    if (pal.isEmpty() || raw.isEmpty()) {
        Busy_end();
        return;
    }
    Busy_begin();
    m_label1->setText(QStringLiteral("Erzeuge PAL..."));
    ExportProgress progress;
    progress.paletteRow = [this](int count) {
        m_label1->setText(Export_palette_status(count));
        rowDone();
    };
    progress.rawRow = [this](int p) {
        m_label1->setText(Export_raw_status(p));
        rowDone();
    };
    // The surface cannot change meanwhile: every command is disabled.
    Pair_export(m_prompter, m_picture1->image(), pal, raw, progress);
    Busy_end();
}

void Form1::Command4_Click()
{
    const QString path = openFile({QStringLiteral("Bitmap Logo (.bmp)"), {QStringLiteral("*.bmp")}});
    if (path.isEmpty())
        return;
    if (const std::optional<QImage> fitted = Bitmap_import(m_prompter, path, true))
        m_picture1->setImage(*fitted);
}

void Form1::Label2_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString address = m_label2->text();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    QDesktopServices::openUrl(QUrl(address));   // no browser: nothing to tell
    QApplication::restoreOverrideCursor();
}

void Form1::Picture1_MouseMove(QPoint position)
{
    if (!m_command1->isEnabled())
        return;
    // Positions beyond the surface arrive while a button is held.
    if (!QRect(0, 0, LogoWidth, LogoHeight).contains(position))
        return;
    const QRgb colour = m_picture1->image().pixel(position);
    m_label1->setText(Readout_text(colour, position.x(), position.y()));
    QPalette swatch = m_picture2->palette();
    swatch.setColor(QPalette::Base, QColor(colour));
    m_picture2->setPalette(swatch);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A long command finishes first; the window closes right after.
    if (m_busy) {
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label2 && event->type() == QEvent::MouseButtonRelease) {
        Label2_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel
