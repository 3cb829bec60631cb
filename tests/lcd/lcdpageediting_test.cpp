// Editing on the LCD page as the user works it: strokes, undo, zoom, text, read-out.
#include "base/statefile.h"
#include "lcd/lcdpage.h"
#include "lcd/lcdpicture.h"
#include "lcd/lcdtext.h"
#include "lcd/lcdtexttool.h"
#include "lcd/lcdzoomwindow.h"
#include "blackpixels.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

// Mouse events at widget points, as the window system delivers them.
void send(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // sendEvent delivers synchronously, so the page has handled the event when send returns and
    // the logo can be checked at once; the global point is mapped from the same widget point.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, {});
    QApplication::sendEvent(widget, &event);
}

// Neither symmetric nor uniform, so every tool changes it.
LcdLogo patternLogo()
{
    LcdLogo logo;
    // Black wherever (7x + 3y) mod 5 is 0, plus a solid 30 by 10 block at the top left. The block
    // breaks both mirror symmetries, and the mix of black and white means invert and clear change
    // it too.
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            logo.setPixel(x, y, (x * 7 + y * 3) % 5 == 0 || (x < 30 && y < 10));
    return logo;
}

// at() adds the picture's 2-pixel border and half a zoom block. For example, pixel (3, 1) at zoom
// 4 lies at (2 + 12 + 2, 2 + 4 + 2) = (16, 8).
class LcdEditorTest : public ::testing::Test
{
protected:
    // The middle of logo pixel (x, y) on a picture at the given zoom.
    static QPointF at(int x, int y, int zoom = 1) { return QPointF(2 + x * zoom + zoom / 2.0, 2 + y * zoom + zoom / 2.0); }

    // Presses the left button at the first point, sends one left-held move for each later point,
    // then releases at the last. The list must not be empty, and a single point gives press and
    // release on the same pixel.
    void stroke(QWidget *picture, const std::vector<Pixel> &points, int zoom = 1)
    {
        send(picture, QEvent::MouseButtonPress, at(points[0].first, points[0].second, zoom), Qt::LeftButton, Qt::LeftButton);
        for (size_t i = 1; i < points.size(); ++i)
            send(picture, QEvent::MouseMove, at(points[i].first, points[i].second, zoom), Qt::NoButton, Qt::LeftButton);
        send(picture, QEvent::MouseButtonRelease, at(points.back().first, points.back().second, zoom), Qt::LeftButton,
             Qt::NoButton);
    }

    FakeServices services;
    LcdPage page{services.transfers(), services};
};

} // namespace

TEST_F(LcdEditorTest, AStrokePaintsEveryPixelOfItsLinesAndNoOther)
{
    const auto row = [](int y, int x0, int x1) {
        Pixels p;
        for (int x = x0; x <= x1; ++x)
            p.insert({x, y});
        return p;
    };
    const auto column = [](int x, int y0, int y1) {
        Pixels p;
        for (int y = y0; y <= y1; ++y)
            p.insert({x, y});
        return p;
    };
    const auto unite = [](Pixels a, const Pixels &b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // In the shallow case, (x + 1) / 3 in integer division rounds x / 3 to the nearest row: x = 2
    // gives row 1, x = 4 row 1 and x = 5 row 2.
    Pixels diagonal, shallow, cornerOut;
    for (int i = 0; i < 64; ++i)
        diagonal.insert({i, i});
    // Gentle slope 1/3: one pixel per column, on the nearest row.
    for (int x = 0; x <= 90; ++x)
        shallow.insert({x, (x + 1) / 3});
    // From (110, 50) towards (130, 70), only the ten diagonal pixels up to x = 119 lie on the
    // logo; the rest is clipped.
    for (int i = 0; i < 10; ++i)
        cornerOut.insert({110 + i, 50 + i});

    // With the bold pen each point is a dot of the pixel and its four neighbours, clipped at the
    // edges. Dragging from (3, 0) to (0, 0) fills row 0 from 0 to 4 and row 1 from 0 to 3, and a
    // press at (119, 63) keeps three pixels.
    const struct Case {
        const char *name;
        std::vector<Pixel> points;
        bool bold;
        Pixels expected;
    } cases[] = {
        {"press alone", {{40, 20}}, false, {{40, 20}}},
        {"fast horizontal", {{5, 10}, {100, 10}}, false, row(10, 5, 100)},
        {"fast horizontal leftwards", {{100, 12}, {5, 12}}, false, row(12, 5, 100)},
        {"vertical", {{30, 2}, {30, 60}}, false, column(30, 2, 60)},
        {"diagonal", {{0, 0}, {63, 63}}, false, diagonal},
        {"shallow", {{0, 0}, {90, 30}}, false, shallow},
        {"corner path", {{10, 40}, {20, 40}, {20, 50}}, false, unite(row(40, 10, 20), column(20, 40, 50))},
        {"across the right edge", {{100, 20}, {140, 20}}, false, row(20, 100, 119)},
        {"out over a corner", {{110, 50}, {130, 70}}, false, cornerOut},
        {"from outside in", {{-30, 5}, {4, 5}}, false, row(5, 0, 4)},
        {"bold at a corner", {{3, 0}, {0, 0}}, true, unite(row(0, 0, 4), row(1, 0, 3))},
        {"bold press at a corner", {{119, 63}}, true, {{119, 63}, {118, 63}, {119, 62}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.logo().clear();
        // Pen option 0 is the thin pen and option 1 the width-3 pen.
        page.penWidthOption(c.bold ? 1 : 0)->click();
        stroke(page.logoPicture(), c.points);
        EXPECT_EQ(blackPixels(page.logo()), c.expected);
        // The whole stroke is one step.
        page.undo();
        // Undo gives back the empty logo rather than part of the line, and redo then restores the
        // exact same pixels.
        EXPECT_TRUE(blackPixels(page.logo()).empty());
        page.redo();
        EXPECT_EQ(blackPixels(page.logo()), c.expected);
    }
}

TEST_F(LcdEditorTest, UndoAndRedoOfEveryToolRestoreTheExactPixels)
{
    const QString raw = services.dir.filePath(QStringLiteral("logo.raw"));
    QByteArray rawBytes(LcdLogo::RawSize, char(0xFF));
    rawBytes.fill(char(0x00), 600);
    ASSERT_TRUE(testfiles::write(raw, rawBytes));
    const QString bitmap = services.dir.filePath(QStringLiteral("logo.bmp"));
    QImage picture(120, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(7, 9, qRgb(0, 0, 0));
    ASSERT_TRUE(picture.save(bitmap, "BMP"));

    // Each entry pairs a tool with the history step it must record. Command buttons 2, 3, 6, 7 and
    // 8 run invert, clear, status bar and the two mirrors. loadLcdLogo records Load for the raw
    // file but Import for the bitmap.
    const struct {
        const char *name;
        LcdHistory::Step step;
        std::function<void()> run;
    } tools[] = {
        {"stroke", LcdHistory::Step::Stroke, [&] { stroke(page.logoPicture(), {{2, 50}, {80, 55}, {90, 20}}); }},
        {"invert", LcdHistory::Step::Invert, [&] { page.command(2)->click(); }},
        {"clear", LcdHistory::Step::Clear, [&] { page.command(3)->click(); }},
        {"status bar", LcdHistory::Step::StatusBar, [&] { page.command(6)->click(); }},
        {"mirror top to bottom", LcdHistory::Step::MirrorTopBottom, [&] { page.command(7)->click(); }},
        {"mirror left to right", LcdHistory::Step::MirrorLeftRight, [&] { page.command(8)->click(); }},
        {"load", LcdHistory::Step::Load, [&] { page.loadLcdLogo(raw, false); }},
        {"import", LcdHistory::Step::Import, [&] { page.loadLcdLogo(bitmap, false); }},
        {"text", LcdHistory::Step::Text, [&] {
             page.openTextTool();
             page.textTool()->textField()->setText(QStringLiteral("DB2"));
             page.textTool()->applyButton()->click();
         }},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.name);
        // History is forgotten and the pattern assigned directly, so the tool's step is the only
        // one recorded, as the undo count of 1 requires.
        page.forgetHistory();
        page.logo() = patternLogo();
        const LcdLogo before = page.logo();
        tool.run();
        const LcdLogo after = page.logo();
        // A tool that left the pattern unchanged would let the undo and redo checks pass without
        // proving anything, so the change is asserted first.
        ASSERT_FALSE(after == before);
        ASSERT_EQ(page.history().undoCount(), 1);
        EXPECT_EQ(page.history().undoStep(), tool.step);
        page.undo();
        EXPECT_TRUE(page.logo() == before);
        page.redo();
        EXPECT_TRUE(page.logo() == after);
    }

    // The menu names the next step; saving keeps the history.
    page.forgetHistory();
    page.command(2)->click();
    // After an invert, the undo action's text joins catalogue entry 10721 and the step's name,
    // entry 10013, with a colon.
    EXPECT_EQ(page.editAction(QStringLiteral("LcdUndo"))->text(), services.catalogueText(10721) + ": " + services.catalogueText(10013));
    services.prompts.answer(services.dir.filePath(QStringLiteral("saved")));
    page.command(4)->click();
    // Saving through command 4 does not clear the history: the invert can still be undone.
    EXPECT_TRUE(page.editAction(QStringLiteral("LcdUndo"))->isEnabled());
    page.undo();
    EXPECT_EQ(page.editAction(QStringLiteral("LcdRedo"))->text(), services.catalogueText(10722) + ": " + services.catalogueText(10013));
    // With its single step undone, undo is disabled and redo names that same step.
    EXPECT_FALSE(page.editAction(QStringLiteral("LcdUndo"))->isEnabled());
}

TEST_F(LcdEditorTest, EveryZoomMapsAPressAnywhereOnABlockToThatPixel)
{
    page.show();
    const Pixel blocks[] = {{0, 0}, {119, 0}, {0, 63}, {119, 63}, {37, 21}, {60, 32}};
    for (int zoom = 1; zoom <= 8; ++zoom) {
        SCOPED_TRACE(zoom);
        page.setZoom(zoom);
        ASSERT_EQ(page.zoom(), zoom);
        // Zoom 1 draws on the page's own picture; larger zooms use the enlarged window, whose
        // picture is the logo times zoom plus a 2-pixel border on each side.
        LcdPicture *picture = zoom == 1 ? page.logoPicture() : page.zoomWindow()->picture();
        ASSERT_TRUE(picture->isVisible());
        ASSERT_EQ(picture->size(), QSize(120 * zoom + 4, 64 * zoom + 4));
        for (const Pixel &b : blocks) {
            // The block's first and last point in each direction.
            for (double dx : {0.0, zoom - 0.01})
                for (double dy : {0.0, zoom - 0.01}) {
                    page.logo().clear();
                    // For zoom 3 and pixel (37, 21), the x values tried are 113 and 115.99 and the
                    // y values 65 and 67.99. All four points must blacken that one pixel only.
                    const QPointF p(2 + b.first * zoom + dx, 2 + b.second * zoom + dy);
                    send(picture, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
                    send(picture, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
                    ASSERT_EQ(blackPixels(page.logo()), Pixels{b}) << dx << "," << dy;
                }
        }
    }
    // Drawn in the enlarged window, shown on the page too: one logo.
    page.logo().clear();
    stroke(page.zoomWindow()->picture(), {{1, 1}, {5, 1}, {30, 40}, {29, 41}}, 8);
    // The path paints 5 pixels from (1, 1) to (5, 1). The steep line to (30, 40) adds 39 more,
    // since it spans 40 rows and shares its first pixel. The last diagonal step adds 1.
    EXPECT_EQ(blackPixels(page.logo()).size(), 5u + 39u + 1u);
    page.setZoom(1);
    // Returning to zoom 1 hides the enlarged window.
    EXPECT_FALSE(page.zoomWindow()->isVisible());
}

TEST_F(LcdEditorTest, ZoomFollowsKeysWheelAndMenuAndIsRemembered)
{
    QTemporaryDir dir;
    const QString statePath = dir.filePath(StateFile::fileName());
    StateFile state(statePath);
    page.setStateFile(&state);
    page.show();
    ASSERT_EQ(page.zoom(), 1);

    page.editAction(QStringLiteral("LcdZoomIn"))->trigger();
    EXPECT_EQ(page.zoom(), 2);
    ASSERT_TRUE(page.zoomWindow() && page.zoomWindow()->isVisible());
    LcdPicture *picture = page.zoomWindow()->picture();
    // A control-wheel delta of 240 is two standard 120-unit notches, taking the zoom from 2 to 4.
    QWheelEvent wheel(QPointF(10, 10), picture->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    EXPECT_EQ(page.zoom(), 4);
    page.editAction(QStringLiteral("LcdZoom7"))->trigger();
    EXPECT_EQ(page.zoom(), 7);
    page.editAction(QStringLiteral("LcdZoomOut"))->trigger();
    EXPECT_EQ(page.zoom(), 6);
    for (int i = 0; i < 10; ++i)
        page.editAction(QStringLiteral("LcdZoomIn"))->trigger();
    EXPECT_EQ(page.zoom(), 8);
    EXPECT_FALSE(page.editAction(QStringLiteral("LcdZoomIn"))->isEnabled());
    page.editAction(QStringLiteral("LcdGrid"))->trigger();
    EXPECT_TRUE(picture->grid());
    // The usual keys, in the enlarged window as on the page.
    EXPECT_EQ(page.editAction(QStringLiteral("LcdZoomIn"))->shortcuts().value(0), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(page.editAction(QStringLiteral("LcdZoomOut"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_TRUE(page.zoomWindow()->actions().contains(page.editAction(QStringLiteral("LcdZoomOut"))));
    // Zooming out to 7 leaves zoom 7 with the grid on, which the second page must then read back
    // from the same state file.
    page.editAction(QStringLiteral("LcdZoomOut"))->trigger();

    FakeServices otherServices;
    LcdPage next(otherServices.transfers(), otherServices);
    StateFile again(statePath);
    next.setStateFile(&again);
    EXPECT_EQ(next.zoom(), 7);
    EXPECT_TRUE(next.gridShown());
    next.show();
    ASSERT_TRUE(next.zoomWindow() && next.zoomWindow()->isVisible());
    EXPECT_EQ(next.zoomWindow()->picture()->zoom(), 7);
    EXPECT_TRUE(next.zoomWindow()->picture()->grid());
}

// The enlarged window fits the screen whole: the zoom stops where the next
// one would not fit (a status line of 22 pixels; the window adds its
// margins and the desktop its title bar).
TEST(LcdZoomWindowSize, TheLargestZoomIsTheLargestThatFitsTheScreen)
{
    // At zoom 8 the picture is 964 by 516, or 538 high with the 22-pixel status line. A room of
    // exactly 1004 by 610 leaves 40 and 72 pixels for margins and title bar, and one pixel less
    // either way drops the zoom to 7. The 300 by 200 room shows the answer stays 2 even when 2
    // does not fit.
    const struct { QSize room; int zoom; } cases[] = {
        {{1920, 1050}, 8},   // full HD with a panel
        {{1004, 610}, 8},    // 8x exactly
        {{1003, 610}, 7},    // a pixel too narrow for 8x
        {{1004, 609}, 7},    // a pixel too low for 8x
        {{960, 510}, 6},     // full HD at scale 2
        {{800, 570}, 6},
        {{640, 450}, 4},
        {{300, 200}, 2},     // not even 2x fits: 2x, scrolled
    };
    for (const auto &c : cases)
        EXPECT_EQ(LcdZoomWindow::largestZoomFitting(c.room, 22), c.zoom) << c.room.width() << "x" << c.room.height();
}

// Beside the main window, to its right or else to its left, and within the
// screen's free area whatever the main window's place.
TEST(LcdZoomWindowSize, TheWindowGoesBesideTheMainWindowWithinTheScreen)
{
    const QRect screen(0, 0, 1920, 1050);
    const QSize size(868, 500);   // 884 x 540 with the desktop's frame
    // The window takes 884 by 540 with its frame. Right of a main window ending at 573 it fits.
    // For a main window spanning 1300 to 1773, the right side would end at 2657, so the window
    // goes to 1300 - 884 = 416. When neither side fits it sits at 1920 - 884 = 1036. A main window
    // at y 900 would push it past the bottom, so it is lifted to 1050 - 540 = 510. A main window
    // at (-300, -50) puts it at x 173, y 0.
    const struct { QRect main; QPoint place; } cases[] = {
        {{100, 100, 473, 300}, {573, 100}},    // room on the right
        {{1300, 200, 473, 300}, {416, 200}},   // none on the right: on the left
        {{500, 100, 900, 300}, {1036, 100}},   // room on neither side: at the screen's edge
        {{100, 900, 473, 300}, {573, 510}},    // low down: lifted into the screen
        {{-300, -50, 473, 300}, {173, 0}},     // partly off the screen
    };
    for (const auto &c : cases) {
        const QPoint place = LcdZoomWindow::placeBeside(c.main, size, screen);
        EXPECT_EQ(place, c.place) << c.main.x() << "," << c.main.y();
        EXPECT_TRUE(screen.contains(QRect(place, size + QSize(16, 40))));
    }
}

TEST_F(LcdEditorTest, TheZoomWindowOpensBesideThePageAndEveryZoomFitsTheScreen)
{
    page.move(100, 100);
    page.show();
    const QRect screen = page.screen()->availableGeometry();
    ASSERT_EQ(screen.size(), MARLUNE_TEST_SCREEN);
    for (int zoom = 2; zoom <= 8; ++zoom) {
        SCOPED_TRACE(zoom);
        page.setZoom(zoom);
        ASSERT_EQ(page.zoom(), zoom);
        LcdZoomWindow *window = page.zoomWindow();
        ASSERT_TRUE(window && window->isVisible());
        // At every zoom the framed window keeps clear of the page's frame and stays inside the
        // available screen area.
        EXPECT_FALSE(window->frameGeometry().intersects(page.frameGeometry()));
        EXPECT_TRUE(screen.contains(window->frameGeometry()));
        // The whole picture shows, nothing to scroll.
        EXPECT_GE(window->width(), window->picture()->width());
        EXPECT_GE(window->height(), window->picture()->height() + window->statusLine()->height());
    }
}

TEST_F(LcdEditorTest, TheTextIsDraggedOnThePreviewAndAppliedAsOneStep)
{
    page.show();
    page.setZoom(3);
    page.logo() = patternLogo();
    const LcdLogo before = page.logo();
    page.openTextTool();
    LcdTextTool *tool = page.textTool();
    ASSERT_NE(tool, nullptr);
    tool->textField()->setText(QStringLiteral("DB2"));
    tool->fontBox()->setCurrentFont(QFont(QStringLiteral("Liberation Sans")));
    tool->sizeBox()->setValue(12);
    tool->whiteOption()->click();
    const QPoint start = page.textPosition();

    // Dragged on the enlarged logo: the text moves, the logo does not change.
    stroke(page.zoomWindow()->picture(), {{10, 10}, {30, 20}, {50, 30}}, 3);
    // At zoom 3, the drag from pixel (10, 10) to (50, 30) moves the text by (40, 20) logo pixels.
    // The text appears only in shownLogo, the preview, while the logo and the history stay
    // untouched.
    EXPECT_EQ(page.textPosition(), start + QPoint(40, 20));
    EXPECT_TRUE(page.logo() == before);
    EXPECT_FALSE(page.shownLogo() == before);
    EXPECT_FALSE(page.history().canUndo());

    LcdLogo expected = before;
    // The expected logo stamps the same rendered text at the moved position; false here matches
    // the white option chosen above.
    expected.stamp(renderLcdText(QStringLiteral("DB2"), lcdTextFont(QStringLiteral("Liberation Sans"), 12)),
                   start + QPoint(40, 20), false);
    tool->applyButton()->click();
    // Events are processed so that closing after Apply can finish before textTool() is checked for
    // nullptr.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.textTool(), nullptr);
    EXPECT_TRUE(page.logo() == expected);
    EXPECT_EQ(page.history().undoCount(), 1);
    page.undo();
    EXPECT_TRUE(page.logo() == before);

    // Cancelled: nothing changes.
    page.openTextTool();
    page.textTool()->textField()->setText(QStringLiteral("X"));
    // Cancel drops the preview without adding a history step or changing the logo.
    page.textTool()->cancelButton()->click();
    EXPECT_TRUE(page.logo() == before);
    EXPECT_FALSE(page.history().canUndo());
}

TEST_F(LcdEditorTest, TheReadOutShowsThePixelUnderThePointerAtTheCorners)
{
    page.show();
    page.setZoom(8);
    const Pixel corners[] = {{0, 0}, {119, 0}, {0, 63}, {119, 63}};
    // The page's picture stays at zoom 1 while the window's is at 8. A move to a corner pixel's
    // centre on either picture must show the same read-out on the page label and on the window's
    // status line.
    for (LcdPicture *picture : {page.logoPicture(), page.zoomWindow()->picture()}) {
        const int zoom = picture->zoom();
        for (const Pixel &c : corners) {
            send(picture, QEvent::MouseMove, at(c.first, c.second, zoom), Qt::NoButton, Qt::NoButton);
            const QString expected = QStringLiteral("x %1, y %2").arg(c.first).arg(c.second);
            EXPECT_EQ(page.positionLabel()->text(), expected) << zoom;
            EXPECT_EQ(page.zoomWindow()->statusLine()->text(), expected) << zoom;
        }
        // On the border, off the logo: nothing.
        send(picture, QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton);
        // (1, 1) lies in the 2-pixel border, so the read-out empties. Moves with no button held
        // never paint, as the final check confirms.
        EXPECT_TRUE(page.positionLabel()->text().isEmpty());
    }
    EXPECT_TRUE(blackPixels(page.logo()).empty());
}

TEST_F(LcdEditorTest, NothingWorksWhileBusy)
{
    page.show();
    page.setZoom(2);
    page.command(2)->click();
    const LcdLogo before = page.logo();
    // With controls disabled, every listed edit action and the enlarged picture are disabled as
    // well.
    page.setControlsEnabled(false);
    for (const char *name : {"LcdUndo", "LcdRedo", "LcdZoomIn", "LcdZoomOut", "LcdGrid", "LcdText", "LcdZoom5"})
        EXPECT_FALSE(page.editAction(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(page.zoomWindow()->picture()->isEnabled());
    // Direct calls do nothing while busy: undo leaves the inverted logo and no text tool opens.
    page.undo();
    page.openTextTool();
    EXPECT_EQ(page.textTool(), nullptr);
    EXPECT_TRUE(page.logo() == before);
    page.setControlsEnabled(true);
    // Re-enabling restores undo, since the invert is still in the history.
    EXPECT_TRUE(page.editAction(QStringLiteral("LcdUndo"))->isEnabled());
}
