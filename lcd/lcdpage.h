#pragma once

#include "lcd/lcdeditor.h"
#include "lcd/lcdhistory.h"
#include "lcd/lcdlogo.h"
#include "box/transfercontext.h"
#include "ui/tabpage.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QGroupBox;
class QMenu;
class QLabel;
class QPushButton;
class QRadioButton;
class LcdPicture;
class LcdTextTool;
class LcdZoomWindow;
class RecentList;
class StateFile;

// The LCD page's items of the window's Edit menu, also its shortcuts.
struct LcdEditActions
{
    static constexpr int Zooms = 8;

    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *zoomIn = nullptr;
    QAction *zoomOut = nullptr;
    QAction *grid = nullptr;
    QAction *text = nullptr;
    // 1x to 8x, one of them checked.
    std::array<QAction *, Zooms> zoomTo{};
};

// The LCD page, tabPage(0): lays out the logo with its load, save and
// drawing tools and hands the editing to an LcdEditor.
class LcdPage : public TabPage
{
    Q_OBJECT

public:
    // Loads, saves and transfers with transfers; a loaded file enters recent.
    LcdPage(const TransferContext &transfers, RecentList &recent, QWidget *parent = nullptr);

    LcdLogo &logo() { return m_editor.logo(); }
    const LcdLogo &logo() const { return m_editor.logo(); }
    // Loads into the logo and shows the result.
    bool loadLcdLogo(const QString &path, bool skipRecent);
    bool saveLcdLogo(const QString &path) const;
    void invertLcdLogo();

    QString tabCaption() const override { return QStringLiteral("               logo-lcd               "); }
    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    QGroupBox *penWidthFrame() const { return m_penWidthFrame; }
    QGroupBox *colourFrame() const { return m_colourFrame; }
    LcdPicture *logoPicture() const { return m_logoPicture; }
    QLabel *label(int number) const;
    QRadioButton *penWidthOption(int index) const { return m_penWidthOptions[index]; }
    QRadioButton *colourOption(int index) const { return m_colourOptions[index]; }
    int penWidth() const { return m_editor.penWidth(); }

    // The click handlers of the buttons.
    void openLogo();
    void invertLogo();
    void clearLogo();
    void saveLogoAsRaw();
    void saveLogoAsBitmap();
    void drawStatusBar();
    void mirrorLogoTopBottom();
    void mirrorLogoLeftRight();
    // Logo download and upload (FTP).
    void downloadLogo();
    void uploadLogo();

    // Repaints the logo at once, on the page and enlarged.
    void refresh();

    // Undo and redo, one finished command each; see LcdHistory.
    LcdHistory &history() { return m_editor.history(); }
    void undo();
    void redo();
    // Steps taken before (the logo at start-up) are not for taking back.
    void forgetHistory();

    // 1 shows the logo on the page only; 2 to 8 also in a window of its own.
    int zoom() const { return m_editor.zoom(); }
    void setZoom(int zoom);
    bool gridShown() const { return m_editor.gridShown(); }
    void setGridShown(bool on);
    LcdZoomWindow *zoomWindow() const;
    // Where the zoom and the grid are remembered between runs; read at once.
    void setStateFile(StateFile *state);

    // The text tool: open while placing a line of text on the logo.
    void openTextTool();
    LcdTextTool *textTool() const;
    QPoint textPosition() const { return m_editor.textPosition(); }
    // The logo as shown: with the text being placed, if any.
    const LcdLogo &shownLogo() const;

    // The pixel read-out under the pointer.
    QLabel *positionLabel() const { return m_position; }
    // Undo, redo, zoom, grid and the text tool, for the window's menu bar;
    // the page fills the menu and keeps its captions in the language.
    void fillEditMenu(QMenu *menu);
    const LcdEditActions &editActions() const { return m_actions; }
    // An edit action by its object name ("LcdUndo", "LcdZoom4"), or null.
    QAction *editAction(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TransferContext m_transfers;
    RecentList &m_recent;

    void reportSaveFailure(const QString &path, const QString &reason);
    // The two options of a frame and their words, placed so none overlaps.
    static void placeOptionRow(QRadioButton *const options[2], QLabel *first, QLabel *second);
    void connectPicture(LcdPicture *picture);
    void penPressed(int x, int y);
    void penMoved(int x, int y, Qt::MouseButtons buttons);
    void penReleased(Qt::MouseButtons buttons);
    void showPosition(int x, int y);
    void refreshPixels(const QRect &pixels);
    void endStroke();
    // Runs a command that changes the logo as one step and shows it.
    template <typename Change> void asStep(LcdHistory::Step step, Change change);
    bool loadAs(const QString &path, bool skipRecent, bool download);
    void updateEditActions();
    void showZoomWindow();
    // The largest zoom whose window fits the screen the page is on.
    int largestZoom() const;
    void updateTextPreview();
    void closeTextTool(bool apply);
    QString stepName(LcdHistory::Step step) const;

    LcdEditor m_editor;
    StateFile *m_state = nullptr;
    QPointer<LcdZoomWindow> m_zoomWindow;
    QPointer<LcdTextTool> m_textTool;
    QLabel *m_position = nullptr;
    QPointer<QMenu> m_editMenu;
    QMenu *m_zoomMenu = nullptr;
    QActionGroup *m_zoomGroup = nullptr;
    LcdEditActions m_actions;
    // What a file dropped on the enlarged logo does, as on logoPicture.
    std::function<void(const QString &)> m_dropLoad;

    std::map<int, QLabel *> m_labels;
    LcdPicture *m_logoPicture = nullptr;
    QGroupBox *m_penWidthFrame = nullptr;
    QGroupBox *m_colourFrame = nullptr;
    QRadioButton *m_penWidthOptions[2] = {};
    QRadioButton *m_colourOptions[2] = {};
};
