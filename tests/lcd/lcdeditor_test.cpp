// The editor behind the LCD page, without a window: strokes, their steps,
// zoom bounds and text placement.
#include "lcd/lcdeditor.h"
#include "blackpixels.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// One pointer event on the logo: a press, a move with the buttons held, or
// a release leaving the buttons still held.
struct Pointer
{
    // Press hands the editor only `at`, and Release only `held`, so each kind leaves one field
    // unused.
    enum Kind { Press, Move, Release } kind;
    QPoint at;
    Qt::MouseButtons held;
};

// Replays the events in order on one editor, so a case's strokes, pauses and releases build up the
// way real pointer input would.
void run(LcdEditor &editor, const std::vector<Pointer> &events)
{
    for (const Pointer &e : events) {
        switch (e.kind) {
        case Pointer::Press: editor.press(e.at); break;
        case Pointer::Move: editor.move(e.at, e.held); break;
        case Pointer::Release: editor.release(e.held); break;
        }
    }
}

constexpr Qt::MouseButtons Left = Qt::LeftButton;
constexpr Qt::MouseButtons None = Qt::NoButton;
// Models a second button pressed while the left one is still held.
const Qt::MouseButtons LeftAndRight = Qt::LeftButton | Qt::RightButton;

} // namespace

TEST(LcdEditor, AStrokeDrawsWhatThePointerCrossedAndIsOneStep)
{
    const struct {
        const char *name;
        std::vector<Pointer> events;
        Pixels black;
        int steps;
    } cases[] = {
        {"a click is a dot", {{Pointer::Press, {5, 5}, Left}, {Pointer::Release, {}, None}}, {{5, 5}}, 1},
        {"a drag is a line without gaps",
         {{Pointer::Press, {0, 0}, Left}, {Pointer::Move, {3, 0}, Left}, {Pointer::Release, {}, None}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         1},
        {"a second button pauses the ink; the line resumes where the pointer was",
         {{Pointer::Press, {0, 0}, Left},
          {Pointer::Move, {0, 5}, LeftAndRight},
          {Pointer::Move, {0, 7}, Left},
          {Pointer::Release, {}, None}},
         {{0, 0}, {0, 5}, {0, 6}, {0, 7}},
         1},
        {"the stroke lasts until the last button is released",
         {{Pointer::Press, {1, 1}, Left},
          {Pointer::Press, {2, 1}, LeftAndRight},
          {Pointer::Release, {}, Left},
          {Pointer::Move, {4, 1}, Left},
          {Pointer::Release, {}, None}},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}},
         1},
        {"a drag that enters with the button held starts with a dot",
         {{Pointer::Move, {9, 9}, Left}, {Pointer::Move, {10, 9}, Left}, {Pointer::Release, {}, None}},
         {{9, 9}, {10, 9}},
         1},
        {"moving without a button draws nothing", {{Pointer::Move, {9, 9}, None}}, {}, 0},
        {"the next stroke is a step of its own",
         {{Pointer::Press, {5, 5}, Left}, {Pointer::Release, {}, None}, {Pointer::Press, {6, 5}, Left},
          {Pointer::Release, {}, None}},
         {{5, 5}, {6, 5}},
         2},
    };
    // A fresh editor for each case, so the step count and pixels come from that case's events
    // alone. `inCommand()` being false afterwards shows the final release closed the stroke.
    for (const auto &c : cases) {
        LcdEditor editor;
        run(editor, c.events);
        EXPECT_EQ(blackPixels(editor.logo()), c.black) << c.name;
        EXPECT_FALSE(editor.history().inCommand()) << c.name;
        EXPECT_EQ(editor.history().undoCount(), c.steps) << c.name;
    }
}

// A width of 3 centres on the pointer. The dot at (10,10) spans 9..11 on both axes, giving
// QRect(9,9,3,3). The line to (20,10) spans x 9..21, giving QRect(9,9,13,3). So (22,10) and
// (15,12), one pixel beyond that rectangle, stay black.
TEST(LcdEditor, ThePenDrawsInItsColourAndWidthAndReportsWhatToRepaint)
{
    LcdEditor editor;
    editor.logo().fill(true);
    editor.setPenBlack(false);
    editor.setPenWidth(3);
    const QRect dot = editor.press({10, 10});
    EXPECT_TRUE(dot.contains(QRect(9, 9, 3, 3)));
    const QRect line = editor.move({20, 10}, Left);
    EXPECT_TRUE(line.contains(QRect(9, 9, 13, 3)));
    editor.release(None);
    EXPECT_FALSE(editor.logo().isBlack(10, 9));
    EXPECT_FALSE(editor.logo().isBlack(20, 11));
    EXPECT_TRUE(editor.logo().isBlack(22, 10));
    EXPECT_TRUE(editor.logo().isBlack(15, 12));
}

// The stroke begun at (1,1) has no release. `apply` closes it as one step and records the invert
// as a second, so Invert is the newest of the two.
TEST(LcdEditor, AStrokeInterruptedByACommandOrTheBusyWorkEndsAsAStepOfItsOwn)
{
    LcdEditor editor;
    editor.press({1, 1});
    editor.apply(LcdHistory::Step::Invert, [](LcdLogo &logo) { logo.invert(); });
    EXPECT_EQ(editor.history().undoCount(), 2);
    EXPECT_EQ(editor.history().undoStep(), LcdHistory::Step::Invert);

    editor.setPenBlack(false); // on the inverted, black logo
    editor.press({2, 2});
    // Disabling closes the open white stroke at (2,2) as a third step, so none is left open.
    editor.setEnabled(false);
    EXPECT_FALSE(editor.history().inCommand());
    EXPECT_EQ(editor.history().undoCount(), 3);
    EXPECT_EQ(editor.history().undoStep(), LcdHistory::Step::Stroke);

    // While disabled the pointer and undo leave the logo alone.
    const LcdLogo before = editor.logo();
    // The disabled editor neither draws this drag nor undoes, so the logo and the three steps stay
    // as they were.
    run(editor, {{Pointer::Press, {50, 50}, Left}, {Pointer::Move, {60, 50}, Left}, {Pointer::Release, {}, None}});
    EXPECT_FALSE(editor.undo());
    EXPECT_EQ(editor.logo(), before);
    EXPECT_EQ(editor.history().undoCount(), 3);

    editor.setEnabled(true);
    // Three undos take back the white stroke, the invert and the first stroke, leaving a blank
    // logo. One redo restores only the first stroke's dot at (1,1).
    EXPECT_TRUE(editor.undo());
    EXPECT_TRUE(editor.undo());
    EXPECT_TRUE(editor.undo());
    EXPECT_EQ(blackPixels(editor.logo()), Pixels{});
    EXPECT_TRUE(editor.redo());
    EXPECT_EQ(blackPixels(editor.logo()), (Pixels{{1, 1}}));
}

// `setZoom(asked, largest)` clamps `asked` to 1..largest and reports whether the zoom differs from
// before. For example, 3 asked -5 clamps to 1, a change. 5 asked 6 with largest 5 stays 5, no
// change.
TEST(LcdEditor, ZoomStaysBetweenOneAndTheLargestTheScreenHolds)
{
    const struct {
        int from;
        int asked;
        int largest;
        int zoom;
        bool changed;
    } cases[] = {
        {1, 4, 8, 4, true}, {1, 0, 8, 1, false}, {3, -5, 8, 1, true}, {1, 9, 8, 8, true},
        {8, 8, 8, 8, false}, {1, 8, 5, 5, true}, {5, 6, 5, 5, false}, {1, 2, 2, 2, true},
    };
    for (const auto &c : cases) {
        LcdEditor editor;
        // Sets the starting zoom under a largest of 8, which every `from` in the table respects.
        editor.setZoom(c.from, 8);
        EXPECT_EQ(editor.setZoom(c.asked, c.largest), c.changed) << c.from << " to " << c.asked;
        EXPECT_EQ(editor.zoom(), c.zoom) << c.from << " to " << c.asked;
    }
}

TEST(LcdEditor, TextIsDraggedIntoPlaceAndBecomesOneStepOnlyWhenApplied)
{
    QImage ink(2, 1, QImage::Format_RGB32);
    ink.fill(Qt::black);
    for (bool apply : {true, false}) {
        LcdEditor editor;
        // Starting text placement closes this open stroke, which is why one step already exists.
        editor.press({0, 0}); // a stroke in progress ends first
        editor.startText();
        EXPECT_TRUE(editor.placingText());
        EXPECT_EQ(editor.history().undoCount(), 1);
        editor.setTextInk(ink, true);
        // Newly set ink starts at (8,8).
        EXPECT_EQ(editor.textPosition(), QPoint(8, 8));

        // The pointer drags the text and draws nothing.
        EXPECT_TRUE(editor.press({30, 30}).isEmpty());
        // The drag from (30,30) to (33,28) moves the text by (3,-2), from (8,8) to (11,6).
        EXPECT_FALSE(editor.move({33, 28}, Left).isEmpty());
        EXPECT_FALSE(editor.release(None));
        // A move with no button held leaves the text where it is.
        EXPECT_TRUE(editor.move({50, 50}, None).isEmpty());
        EXPECT_EQ(editor.textPosition(), QPoint(11, 6));
        // The 2×1 ink shows at (11,6) and (12,6) in the displayed logo only. The logo itself still
        // holds just the stroke's dot.
        EXPECT_EQ(blackPixels(editor.shownLogo()), (Pixels{{0, 0}, {11, 6}, {12, 6}}));
        EXPECT_EQ(blackPixels(editor.logo()), (Pixels{{0, 0}}));

        // Applying stamps the ink and adds a Text step. Discarding leaves the logo and history as
        // they were, with Stroke still the newest step.
        editor.finishText(apply);
        EXPECT_FALSE(editor.placingText());
        const Pixels expected = apply ? Pixels{{0, 0}, {11, 6}, {12, 6}} : Pixels{{0, 0}};
        EXPECT_EQ(blackPixels(editor.logo()), expected) << apply;
        EXPECT_EQ(blackPixels(editor.shownLogo()), expected) << apply;
        EXPECT_EQ(editor.history().undoCount(), apply ? 2 : 1);
        EXPECT_EQ(editor.history().undoStep(), apply ? LcdHistory::Step::Text : LcdHistory::Step::Stroke);
    }
}
