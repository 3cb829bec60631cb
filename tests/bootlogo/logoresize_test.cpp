/*
 * These tests fit a picture into the 720 x 576 logo frame. askLogoFit asks the frame question,
 * then the width prompt if the answer is Yes, then "wider?" or "higher?" depending on the
 * picture's shape, and returns the border and the rectangle. logoPlacementRect computes the
 * rectangle, and paintLogoFrame draws the picture into a black frame. ScriptedPrompter replays
 * queued answers in order and records each prompt. LogoAnswers answers the logo questions from
 * options and passes every other prompt on.
 */
#include "base/logoresize.h"
#include "support/scriptedprompter.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixed texts let the recorded prompts be compared as plain strings. keepBorderOnNo switches how a
// No to the frame question treats the existing border.
LogoResizeTexts texts(bool keepBorderOnNo = true)
{
    LogoResizeTexts t;
    t.title = "Titel";
    t.frameQuestion = "frame?";
    t.framePrompt = "width:";
    t.widerQuestion = "wider?";
    t.higherQuestion = "higher?";
    t.keepBorderOnNo = keepBorderOnNo;
    return t;
}

QStringList askedTexts(const ScriptedPrompter &prompts)
{
    QStringList asked;
    for (const auto &p : prompts.prompts())
        asked << p.text;
    return asked;
}

QImage picture(int w, int h, QRgb colour = qRgb(200, 100, 50))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The worked cases: answers in, questions asked and the exact rectangle out.
TEST(LogoResize, PlacementTable)
{
    struct Case
    {
        const char *name;
        QSize size;
        QVariantList answers;   // in the order the prompts come
        QStringList asked;
        LogoRect rect;
    };
    const Case cases[] = {
        {"720x576 no frame", {720, 576}, {false}, {"frame?"}, {0, 0, 720, 576}},
        {"640x480 no frame", {640, 480}, {false}, {"frame?"}, {0, 0, 720, 576}},
        // On the television a frame pixel is 16:15 wide: 720 x 432 shows as 16:9.
        {"16:9 bars", {1280, 720}, {false, true}, {"frame?", "wider?"}, {0, 72, 720, 432}},
        {"16:9 bars, frame 20", {1280, 720}, {true, "20", true}, {"frame?", "width:", "wider?"},
         {20, 84, 680, 408}},
        {"16:9 declined", {1280, 720}, {false, false}, {"frame?", "wider?"}, {0, 0, 720, 576}},
        {"3:4 bars", {480, 640}, {false, true}, {"frame?", "higher?"}, {157.5f, 0, 405, 576}},
        {"3:4 bars, frame 20", {480, 640}, {true, "20", true}, {"frame?", "width:", "higher?"},
         {168.046875f, 15, 383.90625f, 546}},
        {"r 0.74 exactly", {100, 74}, {false}, {"frame?"}, {0, 0, 720, 576}},
        {"r 0.76 exactly", {100, 76}, {false}, {"frame?"}, {0, 0, 720, 576}},
        {"r 0.799", {1000, 799}, {false}, {"frame?"}, {0, 0, 720, 576}},
        {"r 0.81", {100, 81}, {false}, {"frame?"}, {0, 0, 720, 576}},
        {"r 0.739", {1000, 739}, {false, false}, {"frame?", "wider?"}, {0, 0, 720, 576}},
        {"r 0.761", {1000, 761}, {false, false}, {"frame?", "higher?"}, {0, 0, 720, 576}},
        {"r 0.798", {1000, 798}, {false, false}, {"frame?", "higher?"}, {0, 0, 720, 576}},
        {"r 0.811", {1000, 811}, {false, false}, {"frame?", "higher?"}, {0, 0, 720, 576}},
        {"frame 150 fill", {720, 576}, {true, "150"}, {"frame?", "width:"}, {100, 75, 520, 426}},
        {"frame -10 fill", {720, 576}, {true, "-10"}, {"frame?", "width:"}, {-10, -8, 740, 592}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompts;
        for (const QVariant &a : c.answers)
            prompts.answer(a);
        const LogoFit fit = askLogoFit(prompts, texts(), c.size, LogoBorder());
        EXPECT_EQ(askedTexts(prompts), c.asked);
        EXPECT_EQ(fit.rect.x, c.rect.x);
        EXPECT_EQ(fit.rect.y, c.rect.y);
        EXPECT_EQ(fit.rect.w, c.rect.w);
        EXPECT_EQ(fit.rect.h, c.rect.h);
        for (const auto &p : prompts.prompts()) {
            EXPECT_EQ(p.title, "Titel");
            EXPECT_EQ(p.icon, PromptIcon::None);
        }
    }
}

// Under bars a picture keeps its shape on the television (frame pixels
// 16:15 wide), stays inside the frame and centred: a slightly high one
// gets narrow bars, and no frame width cuts anything off.
TEST(LogoResize, PicturesUnderBarsKeepTheirShapeInsideTheFrame)
{
    // 576 rows of a 100 x 78 picture show 738.46 wide, which is 738.46 * 15 / 16 = 692.31 frame
    // pixels, at x = (720 - 692.31) / 2 = 13.85.
    const LogoRect rect = logoPlacementRect({100, 78}, {}, LogoPlacement::BarsLeftRight);
    EXPECT_NEAR(rect.w, 692.31, 0.01);
    EXPECT_NEAR(rect.x, 13.85, 0.01);
    EXPECT_EQ(rect.h, 576.0f);
    struct Case { QSize size; LogoBorder border; LogoPlacement placement; };
    const Case cases[] = {
        {{1000, 300}, {30, 23}, LogoPlacement::BarsTopBottom},
        {{1000, 100}, {100, 75}, LogoPlacement::BarsTopBottom},
        {{1000, 730}, {100, 75}, LogoPlacement::BarsTopBottom},
        {{100, 78}, {100, 75}, LogoPlacement::BarsLeftRight},
        {{100, 400}, {0, 0}, LogoPlacement::BarsLeftRight},
        {{1000, 770}, {100, 75}, LogoPlacement::BarsLeftRight},
    };
    for (const Case &c : cases) {
        // The trace label packs the size into one number, width * 10000 + height.
        SCOPED_TRACE(c.size.width() * 10000 + c.size.height());
        const LogoRect r = logoPlacementRect(c.size, c.border, c.placement);
        EXPECT_FLOAT_EQ(r.x + r.w / 2, 360.0f);
        EXPECT_FLOAT_EQ(r.y + r.h / 2, 288.0f);
        EXPECT_GE(r.x, c.border.x);
        EXPECT_GE(r.y, c.border.y);
        EXPECT_GT(r.w, 0.0f);
        EXPECT_GT(r.h, 0.0f);
        // Shown 16:15 wide, the picture's own proportions.
        EXPECT_NEAR(r.h / (r.w * 16.0f / 15.0f), double(c.size.height()) / c.size.width(), 1e-4);
    }
}

TEST(LogoResize, FrameWidthAnswers)
{
    struct Case
    {
        QString answer;
        std::optional<qint16> b;
        qint16 v;
    };
    // Blanks are trimmed, and an empty answer gives 0. Fractions round down, so -0.5 gives -1.
    // Values above 100 clamp to 100. topBorderFor rounds width * 3 / 4 half to even: 6 → 4.5 → 4,
    // 10 → 7.5 → 8, -10 → -7.5 → -8.
    const Case cases[] = {
        {"", 0, 0},       {"   ", 0, 0},     {"2", 2, 2},         {"6", 6, 4},
        {"10", 10, 8},    {"150", 100, 75},  {"99999999", 100, 75}, {" 7 ", 7, 5},
        {"-10", -10, -8}, {"2.9", 2, 2},     {"-0.5", -1, -1},    {"1e9", 100, 75},
        {"abc", std::nullopt, 0}, {"12px", std::nullopt, 0},
    };
    // The C locale takes only '.' as the decimal separator.
    const QLocale c = QLocale::c();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.answer.toStdString());
        const std::optional<qint16> b = parseBorderWidth(k.answer, c);
        ASSERT_EQ(b.has_value(), k.b.has_value());
        if (b) {
            EXPECT_EQ(*b, *k.b);
            EXPECT_EQ(topBorderFor(*b), k.v);
        }
    }
    // The locale's decimal separator.
    EXPECT_EQ(parseBorderWidth("12,7", QLocale(QLocale::German)), qint16(12));
    // Negative widths are limited only by the qint16 range, not by the 100 cap.
    EXPECT_EQ(parseBorderWidth("-1e9", c), qint16(-32768));
}

TEST(LogoResize, LettersAreAskedAgainAndCancelCountsAsZero)
{
    ScriptedPrompter prompts;
    prompts.answer(true);
    // The unreadable answer repeats the width prompt, and 20 then gives the border 20 by 15.
    prompts.answer("zwanzig");
    prompts.answer("20");
    LogoFit fit = askLogoFit(prompts, texts(), {720, 576}, {});
    EXPECT_EQ(askedTexts(prompts), QStringList({"frame?", "width:", "width:"}));
    EXPECT_EQ(fit.border.x, 20);
    EXPECT_EQ(fit.border.y, 15);

    ScriptedPrompter cancelled;
    cancelled.answer(true);   // the input box then gets nothing: Cancel
    // With no answer queued, the input box counts as cancelled, and the border passed in (40, 30)
    // is replaced by 0.
    fit = askLogoFit(cancelled, texts(), {720, 576}, {40, 30});
    EXPECT_EQ(fit.border.x, 0);
    EXPECT_EQ(fit.border.y, 0);
}

// Marlune keeps the border of the load when the frame question gets No;
// Tessel forgets it.
TEST(LogoResize, NoToTheFrameQuestionKeepsOrDropsTheBorder)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ScriptedPrompter prompts;
        prompts.answer(false);
        // With keepBorderOnNo set, the border passed in is kept and the rectangle starts inside it
        // at x = 20.
        const LogoFit fit = askLogoFit(prompts, texts(keep), {720, 576}, {20, 15});
        EXPECT_EQ(fit.border.x, keep ? 20 : 0);
        EXPECT_EQ(fit.border.y, keep ? 15 : 0);
        EXPECT_EQ(fit.rect.x, keep ? 20.0f : 0.0f);
    }
}

TEST(LogoResize, PaintsTheWholePictureAndLeavesTheRestBlack)
{
    const QRgb orange = qRgb(200, 100, 50);
    // 1:1 at (0, 0): every pixel as it was.
    QImage source = picture(720, 576);
    source.setPixel(0, 0, qRgb(1, 2, 3));
    source.setPixel(719, 575, qRgb(4, 5, 6));
    source.setPixel(300, 200, qRgb(7, 8, 9));
    const QImage same = paintLogoFrame(source, {0, 0, 720, 576});
    EXPECT_EQ(same.size(), QSize(720, 576));
    // The output is compared after conversion to RGB32, so only the pixels count, not the image
    // format.
    EXPECT_EQ(same.convertToFormat(QImage::Format_RGB32), source);

    // 16:9 under bars: black above row 72 and from row 504 on.
    ScriptedPrompter prompts;
    // No to the frame, then Yes to "wider?": the 16:9 case, with rows 72 to 503 painted.
    prompts.answer(false);
    prompts.answer(true);
    LogoBorder border;
    const QImage barred = fitLogo(prompts, texts(), picture(1280, 720), border);
    EXPECT_EQ(barred.pixel(360, 71), qRgb(0, 0, 0));
    EXPECT_EQ(barred.pixel(360, 72), orange);
    EXPECT_EQ(barred.pixel(0, 288), orange);
    EXPECT_EQ(barred.pixel(719, 503), orange);
    EXPECT_EQ(barred.pixel(360, 504), qRgb(0, 0, 0));

    // A frame of 20: black border of 20 at the sides and 15 above and below.
    const QImage framed = paintLogoFrame(picture(720, 576), logoPlacementRect({720, 576}, {20, 15}, LogoPlacement::Fill));
    EXPECT_EQ(framed.pixel(19, 300), qRgb(0, 0, 0));
    EXPECT_EQ(framed.pixel(20, 300), orange);
    EXPECT_EQ(framed.pixel(699, 300), orange);
    EXPECT_EQ(framed.pixel(700, 300), qRgb(0, 0, 0));
    EXPECT_EQ(framed.pixel(300, 14), qRgb(0, 0, 0));
    EXPECT_EQ(framed.pixel(300, 15), orange);
    EXPECT_EQ(framed.pixel(300, 561), qRgb(0, 0, 0));

    // A negative frame paints beyond the edges: nothing black remains.
    const QImage grown = paintLogoFrame(picture(720, 576), logoPlacementRect({720, 576}, {-10, -8}, LogoPlacement::Fill));
    EXPECT_EQ(grown.pixel(0, 0), orange);
    EXPECT_EQ(grown.pixel(719, 575), orange);
}

TEST(LogoResize, NothingIsPaintedWhenTheRectangleVanishes)
{
    // A negative height paints nothing, yet the result is still a black 720 x 576 frame. A null
    // image or a zero width behaves the same way.
    const LogoRect rect {0, 100, 720, -20};
    const QImage frame = paintLogoFrame(picture(1000, 100, qRgb(255, 255, 255)), rect);
    EXPECT_EQ(frame.size(), QSize(720, 576));
    for (int y = 0; y < 576; y += 7)
        for (int x = 0; x < 720; x += 7)
            ASSERT_EQ(frame.pixel(x, y), qRgb(0, 0, 0));
    EXPECT_EQ(paintLogoFrame(QImage(), {0, 0, 720, 576}).pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(paintLogoFrame(picture(10, 10), {0, 0, 0, 576}).pixel(0, 0), qRgb(0, 0, 0));
}

// Command lines answer from their options; everything else goes on.
TEST(LogoResize, AnswersFromOptions)
{
    struct Case
    {
        std::optional<QString> frame;
        bool bars;
        QSize size;
        LogoRect rect;
    };
    const Case cases[] = {
        {std::nullopt, false, {1280, 720}, {0, 0, 720, 576}},
        {std::nullopt, true, {1280, 720}, {0, 72, 720, 432}},
        {QString("20"), true, {1280, 720}, {20, 84, 680, 408}},
        {QString("250"), false, {720, 576}, {100, 75, 520, 426}},
        {QString("nonsense"), false, {720, 576}, {0, 0, 720, 576}},   // refused once, then 0
    };
    for (const Case &c : cases) {
        ScriptedPrompter others;
        LogoAnswers answers(others, texts(), c.frame, c.bars);
        const LogoFit fit = askLogoFit(answers, texts(), c.size, {});
        EXPECT_EQ(fit.rect.x, c.rect.x);
        EXPECT_EQ(fit.rect.y, c.rect.y);
        EXPECT_EQ(fit.rect.w, c.rect.w);
        EXPECT_EQ(fit.rect.h, c.rect.h);
        EXPECT_TRUE(others.prompts().empty());
    }
    ScriptedPrompter others;
    others.answer(true);
    // A message or question that is not one of the logo questions goes on to the wrapped prompter,
    // whose queued true answers the question.
    LogoAnswers answers(others, texts(), QString("5"), true);
    answers.message("T", "note", PromptIcon::Information);
    EXPECT_TRUE(answers.question("T", "something else?", PromptIcon::Question));
    EXPECT_EQ(others.prompts().size(), 2u);
}
