#pragma once

#include "base/prompter.h"

#include <QImage>
#include <QLocale>
#include <QSize>
#include <QString>

#include <optional>

class Texts;

// Fitting a picture into the 720 x 576 frame of a logo, shared by Marlune's
// boot-logo page and Tessel's bitmap import. Three layers:
//
//   1. Pure geometry: logoAspect, parseBorderWidth, topBorderFor,
//      logoPlacementRect. Single precision throughout, like the original, so
//      the fractional rectangles come out bit for bit the same.
//   2. Painting: paintLogoFrame puts the whole picture, smoothly scaled, at a
//      fractional rectangle of a black 720 x 576 frame.
//   3. The questions: askLogoFit / fitLogo ask through a Prompter with
//      the caller's texts (LogoResizeTexts), then place and paint.
//
// Marlune's page calls
//     LogoBorder border;                        // sideBorder / topBorder, 0 at each load
//     QImage frame = fitLogo(prompter, logoFitTexts(texts), picture, border);
// and saves `frame` as the working bitmap; Tessel calls it with
// tesselLogoFitTexts() and a fresh border every time.

constexpr int LogoFrameWidth = 720;
constexpr int LogoFrameHeight = 576;
// The shape of a frame pixel on the 4:3 television: 16 wide to 15 high.
constexpr float LogoPixelWidth = 16.0f;
constexpr float LogoPixelHeight = 15.0f;
// Frame widths above this count as this; there is no lower limit.
constexpr int LogoBorderMax = 100;

// sideBorder (side, B) and topBorder (top and bottom, V) in pixels.
struct LogoBorder
{
    qint16 x = 0;
    qint16 y = 0;
};

// Which proportion question a picture's ratio h / w calls for.
enum class LogoAspect {
    None,    // 0.74 <= r <= 0.76 or 0.799 <= r <= 0.81: filled without asking
    Wider,   // r < 0.74: ask about bars at top and bottom
    Higher,  // r > 0.76 otherwise: ask about bars at left and right
};

enum class LogoPlacement { Fill, BarsTopBottom, BarsLeftRight };

// Destination rectangle in frame pixels, unrounded (single precision).
struct LogoRect
{
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// The texts and the one behavioural difference between the two programs.
struct LogoResizeTexts
{
    QString title;           // title of all four prompts
    QString frameQuestion;   // Yes/No: draw a black frame?
    QString framePrompt;     // input box: frame width
    QString widerQuestion;   // Yes/No: bars at top and bottom?
    QString higherQuestion;  // Yes/No: bars at left and right?
    // Marlune: No to the frame question keeps the border of this load.
    // Tessel: No means no frame for this call (the border is reset to 0).
    bool keepBorderOnNo = true;
};

// The answers and where they put the picture.
struct LogoFit
{
    LogoBorder border;
    LogoPlacement placement = LogoPlacement::Fill;
    LogoRect rect;
};

// r = h / w in single precision against the limits 0.74, 0.76, 0.799, 0.81.
// A size with w or h <= 0 asks nothing.
LogoAspect logoAspect(QSize size);

// The side width B from an answer to the frame prompt: the locale's
// text-to-number conversion (blanks around it allowed), the largest whole
// number not above it, at most 100. "" (also Cancel) gives 0; text that is
// not a number gives nullopt. Numbers below the 16-bit range are held at -32768.
std::optional<qint16> parseBorderWidth(const QString &answer, const QLocale &locale = QLocale());

// V = B x 0.75 rounded to the nearest whole number, a half to the even one.
qint16 topBorderFor(qint16 borderX);

// Where the whole picture goes for a picture size (the size that decides
// the ratio), a border and a placement. Fill stretches it over the inside
// of the border; the placements with bars keep its shape as the box's 4:3
// television shows it, as large as fits inside the border, centred.
LogoRect logoPlacementRect(QSize size, LogoBorder border, LogoPlacement placement);

// How the picture is scaled: blended for photographs (boot logos), or each
// frame pixel taking one picture pixel's colour, so a palette picture keeps
// exactly its colours (Tessel).
enum class LogoScaling { Smooth, Exact };

// A black 720 x 576 frame (Format_RGB32) with the whole picture stretched
// into rect; parts outside the frame are cut off. When rect's width or
// height is 0 or less, or the picture is null, the frame stays black.
QImage paintLogoFrame(const QImage &picture, const LogoRect &rect, LogoScaling scaling = LogoScaling::Smooth);

// Asks the questions for a picture of ratioSize: the frame question, the
// width (asked again while the answer is not a number), then the
// proportion question the ratio calls for. border is the state before the
// call (sideBorder / topBorder); the result holds the new one.
LogoFit askLogoFit(Prompter &prompter, const LogoResizeTexts &texts, QSize ratioSize, LogoBorder border);

// askLogoFit and paintLogoFrame together. ratioSize defaults to the picture's
// size; Tessel passes its picture box's outer size. border is updated.
QImage fitLogo(Prompter &prompter, const LogoResizeTexts &texts, const QImage &picture,
                   LogoBorder &border, QSize ratioSize = QSize(), LogoScaling scaling = LogoScaling::Smooth);

// For command lines: answers the fitting questions from options and hands
// every other prompt to `others`. The frame question gets Yes exactly when
// a width is given, the width prompt gets that width (once; asked again it
// gets "" = 0), the proportion questions get `bars`.
//     LogoAnswers answers(stderrPrompter, texts, frameOption, barsOption);
//     QImage frame = fitLogo(answers, texts, picture, border);
class LogoAnswers : public Prompter
{
public:
    LogoAnswers(Prompter &others, const LogoResizeTexts &texts, std::optional<QString> frameWidth, bool bars);

    void message(const QString &title, const QString &text, PromptIcon icon) override;
    bool question(const QString &title, const QString &text, PromptIcon icon) override;
    QString input(const QString &title, const QString &prompt, const QString &defaultText) override;
    QString openFile(const FileDialogRequest &request) override;
    QString saveFile(const FileDialogRequest &request) override;

private:
    Prompter &m_others;
    LogoResizeTexts m_texts;
    std::optional<QString> m_frameWidth;
    bool m_bars;
};

// Marlune's texts (catalogue 10124 to 10127 in the current language, the
// program's title, the border kept on No).
LogoResizeTexts logoFitTexts(const Texts &texts);
