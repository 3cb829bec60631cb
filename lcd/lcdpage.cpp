/*
 * Builds the LCD tab around one LcdEditor: ten command buttons, the logo picture, the pen option
 * frames, a link label, a pixel-position label and edit actions for undo, redo, zoom, grid and
 * text. Pointer signals from a picture go to the editor, and the rectangles it returns are
 * repainted in the page's picture and, when visible, in the zoom window. Buttons and loads run
 * through asStep, which makes one history step, repaints and calls updateEditActions; that call
 * must follow every change to the history, the enabled state or the zoom. The zoom window and the
 * text tool are created on demand. Grid and zoom are written to the state file only after
 * setStateFile has read them.
 */
#include "lcd/lcdpage.h"

#include "ui/droprouter.h"
#include "base/dialogfolders.h"
#include "base/filedialogs.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "base/systemreason.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdpicture.h"
#include "lcd/lcdtext.h"
#include "lcd/lcdtexttool.h"
#include "lcd/lcdzoomwindow.h"
#include "base/statefile.h"
#include "base/fileaccess.h"
#include "box/logotransfers.h"

#include <QAction>
#include <QScreen>
#include <QActionGroup>
#include <QButtonGroup>
#include <QFile>
#include <QMenu>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QEvent>
#include <QUrl>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A list of one filter holding a single pattern, the only choice the dialog offers.
QList<FileFilter> onlyFilter(const QString &name, const QString &pattern)
{
    return {FileFilter{name, {pattern}}};
}

QRadioButton *addOption(QWidget *frame, int x, int y)
{
    // As wide as the round button only; the label beside it carries the word.
    auto *option = new QRadioButton(frame);
    // 16 pixels square, the width that placeOptionRow counts on.
    option->setGeometry(x, y, 16, 16);
    return option;
}

// The words beside the pen options, Label4 ... Label7: normal, fett in the
// line-width frame, schwarz, weiss in the colour frame.
struct OptionWord
{
    // Both the key in m_labels and the suffix of the object name "Label<number>".
    int number;
    int textId;
    bool inWidthFrame;
    // Left edge in the frame; 24 marks the first option's word, which decides the word's starting
    // width and its buddy.
    int x;
};
constexpr OptionWord OptionWords[] = {
    {4, 10044, true, 24}, {5, 10045, true, 80}, {6, 10046, false, 24}, {7, 10047, false, 80}};

} // namespace

LcdPage::LcdPage(const TransferContext &transfers, RecentList &recent, QWidget *parent)
    : TabPage(transfers.texts, parent)
    , m_transfers(transfers)
    , m_recent(recent)
{
    // In the order of the keyboard focus: the left column, then the right.
    const struct { int number; int textId; int x; int y; void (LcdPage::*handler)(); } buttons[] = {
        {1, 10012, 0, 8, &LcdPage::openLogo},      // Logo laden
        {9, 10020, 0, 40, &LcdPage::downloadLogo},     // Logo Download (FTP)
        {10, 10021, 0, 72, &LcdPage::uploadLogo},   // Logo Upload (FTP)
        {4, 10015, 0, 104, &LcdPage::saveLogoAsRaw},    // Logo speichern (RAW)
        {5, 10016, 0, 136, &LcdPage::saveLogoAsBitmap},    // Logo speichern (BMP)
        {7, 10018, 296, 8, &LcdPage::mirrorLogoTopBottom},    // horizontal spiegeln
        {8, 10019, 296, 40, &LcdPage::mirrorLogoLeftRight},   // vertikal spiegeln
        {2, 10013, 296, 72, &LcdPage::invertLogo},   // Logo invertieren
        {6, 10017, 296, 104, &LcdPage::drawStatusBar},  // Statuszeile zeichnen
        {3, 10014, 296, 136, &LcdPage::clearLogo},  // Anzeige löschen
    };
    // The member pointer in the row becomes the slot of the button's clicked signal.
    for (const auto &b : buttons)
        connect(addCommand(b.number, b.textId, QRect(b.x, b.y, 129, 25)), &QPushButton::clicked, this, b.handler);

    // The picture gets the editor's logo; strokes reach the editor only through the pointer
    // signals connected next.
    m_logoPicture = new LcdPicture(m_editor.logo(), this);
    m_logoPicture->setObjectName(QStringLiteral("Picture1"));
    m_logoPicture->move(152, 8);
    connectPicture(m_logoPicture);

    m_penWidthFrame = new QGroupBox(QStringLiteral("Linienstärke"), this);
    m_penWidthFrame->setObjectName(QStringLiteral("Frame1"));
    m_penWidthFrame->setGeometry(152, 80, 121, 41);
    m_colourFrame = new QGroupBox(QStringLiteral("Farbe"), this);
    m_colourFrame->setObjectName(QStringLiteral("Frame2"));
    m_colourFrame->setGeometry(152, 120, 121, 41);

    // Ids 0 and 1 name the left and right option, and the width group's idClicked reports them.
    auto *widths = new QButtonGroup(this);
    auto *colours = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        // The left option sits at x 8 and the right one at 64; placeOptionRow moves the right one
        // once texts are applied.
        m_penWidthOptions[i] = addOption(m_penWidthFrame, 8 + 56 * i, 16);
        m_colourOptions[i] = addOption(m_colourFrame, 8 + 56 * i, 16);
        widths->addButton(m_penWidthOptions[i], i);
        colours->addButton(m_colourOptions[i], i);
    }
    // These match the editor's defaults, width 1 and black.
    m_penWidthOptions[0]->setChecked(true);
    m_colourOptions[0]->setChecked(true);
    // Id 1 is the bold pen of 3 pixels, id 0 the 1-pixel pen.
    connect(widths, &QButtonGroup::idClicked, this, [this](int i) { m_editor.setPenWidth(i == 1 ? 3 : 1); });
    // Only the black option is watched: a QButtonGroup is exclusive by default, so checking white
    // unchecks black and fires this with false.
    connect(m_colourOptions[0], &QRadioButton::toggled, this, [this](bool black) { m_editor.setPenBlack(black); });

    for (const OptionWord &l : OptionWords) {
        auto *label = new QLabel(m_texts.catalogueText(l.textId), l.inWidthFrame ? m_penWidthFrame : m_colourFrame);
        label->setObjectName(QStringLiteral("Label%1").arg(l.number));
        // The word is 40 or 38 pixels wide until placeOptionRow sizes it to its text.
        label->setGeometry(l.x, 16, l.x == 24 ? 40 : 38, 16);
        // A click on the word selects its option, as the user expects.
        label->setBuddy(l.x == 24 ? (l.inWidthFrame ? m_penWidthOptions[0] : m_colourOptions[0])
                                  : (l.inWidthFrame ? m_penWidthOptions[1] : m_colourOptions[1]));
        // Stored by number for label() and applyTexts.
        m_labels[l.number] = label;
    }

    // The maker's home page, opened in the default browser.
    auto *link = new QLabel(QString::fromUtf8(MARLUNE_HOME_PAGE), this);
    link->setObjectName(QStringLiteral("Label2"));
    link->setGeometry(8, 168, 113, 17);
    link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; font-size: 12px;"));
    link->setCursor(Qt::PointingHandCursor);
    // The page's eventFilter opens the link when the mouse is released over it.
    link->installEventFilter(this);
    m_labels[2] = link;

    // The logo pixel under the pointer, beside the pen settings.
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("PixelPosition"));
    m_position->setGeometry(152, 168, 121, 17);

    // Each action is a child of the page with an object name, which editAction looks up. It is
    // also added to the page's action list, which the zoom window later receives too.
    const auto addEditAction = [this](const char *name, QList<QKeySequence> keys) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        addAction(action);
        return action;
    };
    m_actions.undo = addEditAction("LcdUndo", {QKeySequence::Undo});
    connect(m_actions.undo, &QAction::triggered, this, &LcdPage::undo);
    m_actions.redo = addEditAction("LcdRedo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(m_actions.redo, &QAction::triggered, this, &LcdPage::redo);
    m_actions.zoomIn = addEditAction("LcdZoomIn", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // zoom() + 1 may go past the largest zoom; setZoom clamps it.
    connect(m_actions.zoomIn, &QAction::triggered, this, [this] { setZoom(zoom() + 1); });
    m_actions.zoomOut = addEditAction("LcdZoomOut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    connect(m_actions.zoomOut, &QAction::triggered, this, [this] { setZoom(zoom() - 1); });
    m_actions.grid = addEditAction("LcdGrid", {});
    m_actions.grid->setCheckable(true);
    // The grid action has no shortcut; it reaches the user through the edit menu.
    connect(m_actions.grid, &QAction::toggled, this, &LcdPage::setGridShown);
    m_actions.text = addEditAction("LcdText", {});
    connect(m_actions.text, &QAction::triggered, this, &LcdPage::openTextTool);
    // A QActionGroup is exclusive by default, so only one zoom item is checked at a time.
    m_zoomGroup = new QActionGroup(this);
    for (int z = 1; z <= LcdEditActions::Zooms; ++z) {
        auto *action = new QAction(QStringLiteral("&%1×").arg(z), m_zoomGroup);
        action->setObjectName(QStringLiteral("LcdZoom%1").arg(z));
        action->setCheckable(true);
        action->setChecked(z == 1);
        // zoomTo is indexed by zoom minus 1, so 1x sits at index 0.
        m_actions.zoomTo[size_t(z - 1)] = action;
        connect(action, &QAction::triggered, this, [this, z] { setZoom(z); });
    }
    // Every action exists by now, so this first call can set their enabled states and the undo and
    // redo captions.
    updateEditActions();
}

bool LcdPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release over the link label opens it; a press alone does nothing.
    if (watched == m_labels[2] && event->type() == QEvent::MouseButtonRelease) {
        QString address = m_labels[2]->text();
        if (!address.contains(QLatin1String("://")))
            address.prepend(QLatin1String("https://"));
        // Busy pointer while the desktop starts its browser; failures are ignored.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QDesktopServices::openUrl(QUrl(address));
        QGuiApplication::restoreOverrideCursor();
        // Returning true consumes the release, so the label itself never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LcdPage::applyTexts()
{
    applyCommandTexts();
    m_penWidthFrame->setTitle(m_texts.catalogueText(10038));
    m_colourFrame->setTitle(m_texts.catalogueText(10039));
    for (const OptionWord &l : OptionWords)
        m_labels[l.number]->setText(m_texts.catalogueText(l.textId));
    // Placement comes after the texts because it measures the words just set.
    placeOptionRow(m_penWidthOptions, m_labels[4], m_labels[5]);
    placeOptionRow(m_colourOptions, m_labels[6], m_labels[7]);
    // The menus exist only after fillEditMenu; before that, only the actions get texts.
    if (m_editMenu)
        m_editMenu->setTitle(m_texts.catalogueText(10720));
    if (m_zoomMenu)
        m_zoomMenu->setTitle(m_texts.catalogueText(10728));
    m_actions.zoomIn->setText(m_texts.catalogueText(10726));
    m_actions.zoomOut->setText(m_texts.catalogueText(10727));
    m_actions.grid->setText(m_texts.catalogueText(10729));
    m_actions.text->setText(m_texts.catalogueText(10730));
    if (m_zoomWindow)
        m_zoomWindow->setWindowTitle(m_texts.catalogueText(10731).arg(zoom()));
    if (m_textTool)
        m_textTool->applyTexts([this](int id) { return m_texts.catalogueText(id); });
    // Rebuilds the undo and redo captions in the new language.
    updateEditActions();
}

void LcdPage::placeOptionRow(QRadioButton *const options[2], QLabel *first, QLabel *second)
{
    // Each word as wide as it is in the current language and font, the
    // second option after it with a gap ("schwarz" is wider than the 40
    // pixels the original layout gave it).
    constexpr int gap = 4;
    constexpr int optionWidth = 16;
    // Worked example: the first option at x 8 puts its word at 24. A word 40 pixels wide gives
    // width 42 and right edge 65, so the second option goes to max(64, 70) = 70 and its word to
    // 86.
    const int firstWidth = first->fontMetrics().horizontalAdvance(first->text()) + 2;
    first->setGeometry(options[0]->x() + optionWidth, first->y(), firstWidth, first->height());
    const int secondX = qMax(64, first->geometry().right() + 1 + gap);
    options[1]->move(secondX, options[1]->y());
    const int secondWidth = second->fontMetrics().horizontalAdvance(second->text()) + 2;
    second->setGeometry(secondX + optionWidth, second->y(), secondWidth, second->height());
    // The frame grows around a wider row, about its own middle, as far as
    // the button columns at either side allow (129 and 296).
    constexpr int frameX = 152;
    constexpr int frameWidth = 121;
    constexpr int widest = 160;
    QWidget *frame = second->parentWidget();
    // Continuing the example, a second word of 38 ends at 123, so the frame is bound(121, 128,
    // 160) = 128 wide and starts 3 pixels further left, at 149; at the cap of 160 it spans 133 to
    // 292.
    const int width = qBound(frameWidth, second->geometry().right() + 1 + gap, widest);
    frame->setGeometry(frameX - (width - frameWidth) / 2, frame->y(), width, frame->height());
}

void LcdPage::setControlsEnabled(bool enabled)
{
    setCommandsEnabled(enabled);
    m_penWidthFrame->setEnabled(enabled);
    m_colourFrame->setEnabled(enabled);
    m_logoPicture->setEnabled(enabled);
    // Nothing changes the logo, or how it is shown, while the busy work runs.
    m_editor.setEnabled(enabled);
    if (m_zoomWindow)
        m_zoomWindow->picture()->setEnabled(enabled);
    if (m_textTool)
        m_textTool->setEnabled(enabled);
    // The edit actions follow the enabled state, and disabling may have just ended a stroke.
    updateEditActions();
}

void LcdPage::installDrops(const FileAction &, QSet<const QWidget *> &blockers)
{
    // Everything dropped on this page is an LCD logo, whatever it holds.
    const auto lcdLoad = [this](const QString &path) { loadLcdLogo(path, false); };
    // The link label goes into the blockers set passed to the page's drop router.
    blockers.insert(m_labels[2]);
    DropRouter::install(this, lcdLoad, &blockers);
    // Buttons 1 to 10, the whole buttons table.
    for (int k = 1; k <= 10; ++k)
        DropRouter::install(command(k), lcdLoad);
    DropRouter::install(m_logoPicture, lcdLoad);
    // Kept so that a zoom window created later gets the same drop handler.
    m_dropLoad = lcdLoad;
    if (m_zoomWindow)
        DropRouter::install(m_zoomWindow->picture(), m_dropLoad);
    DropRouter::install(m_penWidthFrame, lcdLoad);
    DropRouter::install(m_colourFrame, lcdLoad);
}

QLabel *LcdPage::label(int number) const
{
    const auto it = m_labels.find(number);
    // nullptr for a number that has no label.
    return it == m_labels.end() ? nullptr : it->second;
}

void LcdPage::refresh()
{
    // With the text tool open, the ink is rendered again first, so the repaint shows the tool's
    // current text, font and colour.
    if (m_textTool)
        updateTextPreview();
    // repaint draws at once rather than queueing an update.
    m_logoPicture->repaint();
    // A hidden zoom window is not painted.
    if (m_zoomWindow && m_zoomWindow->isVisible())
        m_zoomWindow->picture()->repaint();
}

bool LcdPage::loadLcdLogo(const QString &path, bool skipRecent)
{
    // Not a download, so the step is Load or Import and the file may enter the recent list.
    return loadAs(path, skipRecent, false);
}

bool LcdPage::loadAs(const QString &path, bool skipRecent, bool download)
{
    // A picture is imported; anything else is read as RAW.
    const std::optional<QByteArray> head = readFileHead(path, 16);
    // Reads only 16 bytes, without the file size, and only to name the step; the loader classifies
    // the file again itself.
    const bool picture = head && classifyLcdFile(*head) != PictureFormat::Unknown;
    // A download is named as such whatever it holds.
    const LcdHistory::Step step = download ? LcdHistory::Step::Download
                                           : picture ? LcdHistory::Step::Import : LcdHistory::Step::Load;
    bool loaded = false;
    // A load that fails leaves the logo as it was, so the history keeps no step for it.
    asStep(step, [&](LcdLogo &logo) {
        loaded = ::loadLcdLogo(logo, m_texts, m_transfers.prompter, m_recent, path, skipRecent);
    });
    return loaded;
}

template <typename Change> void LcdPage::asStep(LcdHistory::Step step, Change change)
{
    // apply ends any open stroke first, so that stroke stays a separate step before this one.
    m_editor.apply(step, change);
    refresh();
    updateEditActions();
}

bool LcdPage::saveLcdLogo(const QString &path) const
{
    // Used by the upload; no failure reason is asked for.
    return ::saveLcdLogo(m_editor.logo(), path);
}

void LcdPage::invertLcdLogo()
{
    asStep(LcdHistory::Step::Invert, [](LcdLogo &logo) { logo.invert(); });
}

void LcdPage::refreshPixels(const QRect &pixels)
{
    // Only the blocks a stroke touched: a move at 8x repaints a line, not
    // the whole enlarged logo.
    if (pixels.isEmpty())
        return;
    m_logoPicture->repaintPixels(pixels);
    if (m_zoomWindow && m_zoomWindow->isVisible())
        m_zoomWindow->picture()->repaintPixels(pixels);
}

// Both the page's picture and the zoom window's picture are wired here, so either one drives the
// same editor.
void LcdPage::connectPicture(LcdPicture *picture)
{
    connect(picture, &LcdPicture::pressed, this, &LcdPage::penPressed);
    connect(picture, &LcdPicture::moved, this, &LcdPage::penMoved);
    connect(picture, &LcdPicture::released, this, &LcdPage::penReleased);
    connect(picture, &LcdPicture::hovered, this, &LcdPage::showPosition);
    connect(picture, &LcdPicture::zoomStepped, this, [this](int steps) {
        // A zoom step from the picture is ignored while the page is disabled.
        if (m_editor.enabled())
            setZoom(zoom() + steps);
    });
}

void LcdPage::penPressed(int x, int y)
{
    // A press that only grabs text returns an empty rectangle and repaints nothing.
    refreshPixels(m_editor.press(QPoint(x, y)));
}

void LcdPage::penMoved(int x, int y, Qt::MouseButtons buttons)
{
    const QRect changed = m_editor.move(QPoint(x, y), buttons);
    if (changed.isEmpty())
        return;
    // A dragged text changes the whole preview, so both pictures repaint in full.
    if (m_editor.placingText())
        refresh();
    else
        refreshPixels(changed);
}

void LcdPage::penReleased(Qt::MouseButtons buttons)
{
    // Only a release that ended a stroke changes what undo and redo offer.
    if (m_editor.release(buttons))
        updateEditActions();
}

void LcdPage::endStroke()
{
    if (m_editor.endStroke())
        updateEditActions();
}

void LcdPage::showPosition(int x, int y)
{
    // A negative x clears the text; otherwise the catalogue text gets the pixel's x and y as %1
    // and %2.
    const QString text = x < 0 ? QString() : m_texts.catalogueText(10732).arg(x).arg(y);
    m_position->setText(text);
    // The zoom window's status line shows the same text.
    if (m_zoomWindow)
        m_zoomWindow->statusLine()->setText(text);
}

void LcdPage::undo()
{
    if (!m_editor.enabled())
        return;
    // An open stroke is finished first, so undo in the middle of a stroke takes back that stroke.
    m_editor.undo();
    refresh();
    updateEditActions();
}

void LcdPage::redo()
{
    if (!m_editor.enabled())
        return;
    m_editor.redo();
    refresh();
    updateEditActions();
}

void LcdPage::forgetHistory()
{
    m_editor.forgetHistory();
    updateEditActions();
}

QString LcdPage::stepName(LcdHistory::Step step) const
{
    // Several steps reuse their button's catalogue text, with the same numbers as in the buttons
    // table.
    switch (step) {
    case LcdHistory::Step::Stroke: return m_texts.catalogueText(10723);
    case LcdHistory::Step::Invert: return m_texts.catalogueText(10013);
    case LcdHistory::Step::Clear: return m_texts.catalogueText(10014);
    case LcdHistory::Step::StatusBar: return m_texts.catalogueText(10017);
    case LcdHistory::Step::MirrorTopBottom: return m_texts.catalogueText(10018);
    case LcdHistory::Step::MirrorLeftRight: return m_texts.catalogueText(10019);
    case LcdHistory::Step::Load: return m_texts.catalogueText(10012);
    case LcdHistory::Step::Import: return m_texts.catalogueText(10724);
    case LcdHistory::Step::Download: return m_texts.catalogueText(10020);
    case LcdHistory::Step::Text: return m_texts.catalogueText(10725);
    }
    // Empty for a value outside the enum.
    return {};
}

void LcdPage::updateEditActions()
{
    const LcdHistory &history = m_editor.history();
    const bool enabled = m_editor.enabled();
    QAction *undoAction = m_actions.undo;
    QAction *redoAction = m_actions.redo;
    // canUndo counts only finished steps, and only while no stroke is open.
    const bool canUndo = history.canUndo() && !history.inCommand();
    const QString undoText = m_texts.catalogueText(10721);
    const QString redoText = m_texts.catalogueText(10722);
    // The step's name changes with every step; the access key that the
    // window gave the caption stays where it stood.
    const auto setKeepingKey = [](QAction *action, QString text) {
        // Worked example: if the old caption had its & at index 3 and the new one has none, an &
        // goes in at index 3 of the new one; a caption that brings its own & keeps it.
        const qsizetype mark = action->text().indexOf(u'&');
        if (!text.contains(u'&') && mark >= 0 && mark < text.size())
            text.insert(mark, u'&');
        action->setText(text);
    };
    setKeepingKey(undoAction,
                  history.canUndo() ? undoText + QStringLiteral(": ") + stepName(history.undoStep()) : undoText);
    setKeepingKey(redoAction,
                  history.canRedo() ? redoText + QStringLiteral(": ") + stepName(history.redoStep()) : redoText);
    // An open stroke also enables undo, because undoing finishes it first; the caption still names
    // the newest finished step.
    undoAction->setEnabled(enabled && (canUndo || history.inCommand()));
    redoAction->setEnabled(enabled && history.canRedo());
    const int largest = largestZoom();
    m_actions.zoomIn->setEnabled(enabled && zoom() < largest);
    // Items above the largest zoom the screen holds are disabled, while 1x never is; the whole
    // group follows the enabled state below.
    for (int z = 2; z <= LcdEditActions::Zooms; ++z)
        m_actions.zoomTo[size_t(z - 1)]->setEnabled(z <= largest);
    m_actions.zoomOut->setEnabled(enabled && zoom() > 1);
    m_actions.grid->setEnabled(enabled);
    m_actions.text->setEnabled(enabled && !m_textTool);
    m_zoomGroup->setEnabled(enabled);
    if (m_zoomMenu)
        m_zoomMenu->setEnabled(enabled);
}

QAction *LcdPage::editAction(const QString &name) const
{
    // Looks the action up by object name, such as "LcdUndo"; nullptr when no child has that name.
    return findChild<QAction *>(name);
}

void LcdPage::fillEditMenu(QMenu *menu)
{
    m_editMenu = menu;
    menu->addAction(m_actions.undo);
    menu->addAction(m_actions.redo);
    menu->addSeparator();
    menu->addAction(m_actions.zoomIn);
    menu->addAction(m_actions.zoomOut);
    // The submenu starts without a title; the applyTexts call at the end gives it one.
    m_zoomMenu = menu->addMenu(QString());
    m_zoomMenu->setObjectName(QStringLiteral("LcdZoom"));
    m_zoomMenu->addActions(m_zoomGroup->actions());
    menu->addAction(m_actions.grid);
    menu->addSeparator();
    menu->addAction(m_actions.text);
    applyTexts();
}

void LcdPage::setStateFile(StateFile *state)
{
    // What is read back is not written again: a run that changes nothing
    // leaves no file.
    m_state = nullptr;
    if (state) {
        setGridShown(state->value(QStringLiteral("lcd.grid")) == QLatin1String("1"));
        bool ok = false;
        const int zoom = state->value(QStringLiteral("lcd.zoom")).toInt(&ok);
        // A missing or unreadable zoom falls back to 1, and setZoom still clamps a stored value
        // larger than the screen allows.
        setZoom(ok ? zoom : 1);
    }
    // Set only now, so that later changes are written.
    m_state = state;
}

int LcdPage::largestZoom() const
{
    // The screen of the page's window, or the primary screen.
    const QScreen *screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    // Without any screen, 8 is taken as the largest zoom.
    if (!screen)
        return 8;
    // Besides the screen's free area, the fit calculation is given the page's font line height
    // plus 8 pixels.
    return LcdZoomWindow::largestZoomFitting(screen->availableGeometry().size(), fontMetrics().height() + 8);
}

void LcdPage::setZoom(int zoom)
{
    // changed is false when the clamped zoom equals the current one, as for zoom in at the largest
    // zoom.
    const bool changed = m_editor.setZoom(zoom, largestZoom());
    zoom = m_editor.zoom();
    // The checked item follows the clamped value, not the one asked for.
    m_actions.zoomTo[size_t(zoom - 1)]->setChecked(true);
    if (m_state && changed)
        m_state->setValue(QStringLiteral("lcd.zoom"), QString::number(zoom));
    // 1x hides the window; a larger zoom shows it only while the page is visible, and otherwise
    // showEvent shows it later.
    if (zoom == 1) {
        if (m_zoomWindow)
            m_zoomWindow->hide();
    } else if (isVisible()) {
        showZoomWindow();
    }
    updateEditActions();
}

void LcdPage::showZoomWindow()
{
    // Created on first use with the main window as parent. It is then given what the page already
    // holds: the grid, the shown logo, the enabled state, the pointer and drop handlers, and the
    // page's actions with their shortcuts.
    if (!m_zoomWindow) {
        m_zoomWindow = new LcdZoomWindow(m_editor.logo(), window());
        LcdPicture *picture = m_zoomWindow->picture();
        picture->setGrid(gridShown());
        picture->setShownLogo(shownLogo());
        picture->setEnabled(m_editor.enabled());
        connectPicture(picture);
        if (m_dropLoad)
            DropRouter::install(picture, m_dropLoad);
        m_zoomWindow->addActions(actions());
        // Closing the window by hand sets the zoom back to 1.
        connect(m_zoomWindow, &LcdZoomWindow::closedByUser, this, [this] { setZoom(1); });
    }
    // Title and zoom are updated on every call, also for a window already shown.
    m_zoomWindow->setWindowTitle(m_texts.catalogueText(10731).arg(zoom()));
    m_zoomWindow->setZoom(zoom());
    // The window is placed only when it appears, so a window the user moved stays where it is
    // while the zoom changes.
    if (!m_zoomWindow->isVisible()) {
        // Beside the main window, not over it, and on its screen.
        if (const QScreen *screen = window()->screen())
            m_zoomWindow->move(LcdZoomWindow::placeBeside(window()->frameGeometry(), m_zoomWindow->size(),
                                                          screen->availableGeometry()));
        m_zoomWindow->show();
        m_zoomWindow->raise();
    }
}

void LcdPage::setGridShown(bool on)
{
    const bool changed = m_editor.setGridShown(on);
    // When the grid action itself calls this, its check already matches. A call from the state
    // file toggles the action, which calls this again with the same value and changes nothing.
    if (m_actions.grid->isChecked() != on)
        m_actions.grid->setChecked(on);
    // Written only on a real change, and only once setStateFile has finished reading.
    if (m_state && changed)
        m_state->setValue(QStringLiteral("lcd.grid"), on ? QStringLiteral("1") : QStringLiteral("0"));
    if (m_zoomWindow)
        m_zoomWindow->picture()->setGrid(on);
}

void LcdPage::showEvent(QShowEvent *event)
{
    TabPage::showEvent(event);
    // Coming back to the tab brings back a zoom window of 2x or more.
    if (zoom() > 1)
        showZoomWindow();
}

void LcdPage::hideEvent(QHideEvent *event)
{
    TabPage::hideEvent(event);
    // The enlarged logo belongs to this page; it comes back with it.
    if (m_zoomWindow)
        m_zoomWindow->hide();
}

LcdZoomWindow *LcdPage::zoomWindow() const
{
    return m_zoomWindow;
}

LcdTextTool *LcdPage::textTool() const
{
    return m_textTool;
}

const LcdLogo &LcdPage::shownLogo() const
{
    return m_editor.shownLogo();
}

void LcdPage::openTextTool()
{
    // Only one text tool at a time, and none while the page is disabled.
    if (!m_editor.enabled() || m_textTool)
        return;
    // The editor starts placing before the tool exists, and any stroke in progress becomes its own
    // step.
    m_editor.startText();
    m_textTool = new LcdTextTool(window());
    m_textTool->applyTexts([this](int id) { return m_texts.catalogueText(id); });
    connect(m_textTool, &LcdTextTool::settingsChanged, this, &LcdPage::refresh);
    // Any result other than Accepted discards the text.
    connect(m_textTool, &QDialog::finished, this, [this](int result) { closeTextTool(result == QDialog::Accepted); });
    // Both pictures show the preview, which the editor stamps again whenever the ink or the
    // position changes.
    m_logoPicture->setShownLogo(m_editor.textPreview());
    if (m_zoomWindow)
        m_zoomWindow->picture()->setShownLogo(m_editor.textPreview());
    updateEditActions();
    // m_textTool is set by now, so refresh renders the first ink.
    refresh();
    m_textTool->show();
    m_textTool->activateWindow();
    m_textTool->textField()->setFocus();
}

void LcdPage::updateTextPreview()
{
    // The text is rendered in the tool's font to an image whose dark pixels become ink in the
    // chosen colour.
    m_editor.setTextInk(renderLcdText(m_textTool->text(), m_textTool->font()), m_textTool->black());
}

void LcdPage::closeTextTool(bool apply)
{
    if (!m_textTool)
        return;
    // Disconnected first so the closing dialog's signals no longer reach the page; deleteLater is
    // used because this may run inside its finished signal.
    m_textTool->disconnect(this);
    m_textTool->deleteLater();
    m_textTool = nullptr;
    // The pictures go back to the logo before it changes; finishText then makes the text a step
    // when apply is set.
    m_logoPicture->setShownLogo(m_editor.logo());
    if (m_zoomWindow)
        m_zoomWindow->picture()->setShownLogo(m_editor.logo());
    m_editor.finishText(apply);
    updateEditActions();
    refresh();
}

void LcdPage::openLogo()
{
    const QString path = chooseFileToOpen(m_transfers.prompter, onlyFilter(QStringLiteral("Logo (*.*)"), QStringLiteral("*.*")),
                                      m_transfers.places.dialogFolder(FileKind::Pictures));
    m_transfers.places.rememberDialogFolder(FileKind::Pictures, path);
    // Nothing is loaded when no path comes back.
    if (!path.isEmpty())
        loadLcdLogo(path, false);
}

void LcdPage::invertLogo()
{
    invertLcdLogo();
}

void LcdPage::clearLogo()
{
    asStep(LcdHistory::Step::Clear, [](LcdLogo &logo) { logo.clear(); });
}

void LcdPage::saveLogoAsRaw()
{
    const QString path = chooseFileToSave(m_transfers.prompter, onlyFilter(QStringLiteral("logo-lcd (RAW)"), QStringLiteral("*.*")),
                                      QString(), m_transfers.places.dialogFolder(FileKind::Pictures),
                                      QStringLiteral("logo-lcd"));
    m_transfers.places.rememberDialogFolder(FileKind::Pictures, path);
    if (path.isEmpty())
        return;
    QString reason;
    // A failure shows the path and the reason.
    if (!::saveLcdLogo(m_editor.logo(), path, &reason))
        reportSaveFailure(path, reason);
}

void LcdPage::saveLogoAsBitmap()
{
    const QString path = chooseFileToSave(m_transfers.prompter,
                                      onlyFilter(QStringLiteral("Windows Bitmap Logo (BMP)"), QStringLiteral("*.bmp")),
                                      QStringLiteral("bmp"), m_transfers.places.dialogFolder(FileKind::Pictures),
                                      QStringLiteral("logo-lcd.bmp"));
    m_transfers.places.rememberDialogFolder(FileKind::Pictures, path);
    if (path.isEmpty())
        return;
    QString reason;
    if (!saveLcdBitmap(m_editor.logo(), path, &reason))
        reportSaveFailure(path, reason);
}

void LcdPage::downloadLogo()
{
    // The temporary file of the download does not enter the recent list.
    downloadLcdLogo(m_transfers, [this](const QString &path) { return loadAs(path, true, true); });
}

void LcdPage::uploadLogo()
{
    // The upload decides the path, and the logo is written there as RAW.
    uploadLcdLogo(m_transfers, [this](const QString &path) { return saveLcdLogo(path); });
}

void LcdPage::reportSaveFailure(const QString &path, const QString &reason)
{
    // The catalogue text's %1 is the path and %2 the reason as localisedReason gives it.
    showMessage(m_transfers.prompter, m_texts.catalogueText(10500).arg(path, localisedReason(reason, m_texts)),
                PromptIcon::Error);
}

void LcdPage::drawStatusBar()
{
    // Rows 48 to 63 turn black, as one step.
    asStep(LcdHistory::Step::StatusBar, [](LcdLogo &logo) { logo.paintStatusBar(); });
}

void LcdPage::mirrorLogoTopBottom()
{
    asStep(LcdHistory::Step::MirrorTopBottom, [](LcdLogo &logo) { logo.mirrorTopBottom(); });
}

void LcdPage::mirrorLogoLeftRight()
{
    asStep(LcdHistory::Step::MirrorLeftRight, [](LcdLogo &logo) { logo.mirrorLeftRight(); });
}
