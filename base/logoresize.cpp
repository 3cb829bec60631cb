/*
 * Asks through a Prompter for a border and for bars, then paints the picture into a black frame of
 * LogoFrameWidth x LogoFrameHeight. askLogoFit reads the width with parseBorderWidth and derives
 * the top border with topBorderFor. It asks a bars question only when logoAspect finds the shape
 * off, and hands everything to logoPlacementRect, whose rectangle paintLogoFrame draws into.
 * LogoAnswers answers the frame and bars questions from values given up front and passes every
 * other call on.
 */
#include "base/logoresize.h"

#include "base/fileaccess.h"
#include "base/prompter.h"
#include "base/texts.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace {

float ratioOf(QSize size)
{
    return float(size.height()) / float(size.width());
}

} // namespace

LogoAspect logoAspect(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return LogoAspect::None;
    const float r = ratioOf(size);
    // Bands around 0.75 and 0.8 count as fitting: 640 x 480 (0.75) and 720 x 576 (0.8) give None,
    // 1920 x 1080 (0.5625) gives Wider, and a square gives Higher.
    if (r < 0.74f)
        return LogoAspect::Wider;
    if (r <= 0.76f)
        return LogoAspect::None;
    if (r >= 0.799f && r <= 0.81f)
        return LogoAspect::None;
    return LogoAspect::Higher;
}

std::optional<qint16> parseBorderWidth(const QString &answer, const QLocale &locale)
{
    const QString text = answer.trimmed();
    if (text.isEmpty())
        return qint16(0);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // Blank input means no border, and text that is no number in the locale, or NaN, is refused.
    // Anything else is rounded down and clamped between -32768 and LogoBorderMax: 12.9 gives 12,
    // and -0.5 gives -1.
    if (!ok || std::isnan(value))
        return std::nullopt;
    const double whole = std::floor(value);
    if (whole > LogoBorderMax)
        return qint16(LogoBorderMax);
    if (whole < -32768.0)
        return qint16(-32768);
    return qint16(whole);
}

// 6 gives 4.5 and so 4; 10 gives 7.5 and so 8.
qint16 topBorderFor(qint16 borderX)
{
    // nearbyint rounds in the current mode: to nearest, ties to even.
    return qint16(std::nearbyint(float(borderX) * 0.75f));
}

LogoRect logoPlacementRect(QSize size, LogoBorder border, LogoPlacement placement)
{
    const int b = border.x;
    const int v = border.y;
    LogoRect rect;
    rect.x = float(b);
    rect.y = float(v);
    rect.w = float(LogoFrameWidth - 2 * b);
    rect.h = float(LogoFrameHeight - 2 * v);
    // Fill, or a size with no area, takes the whole inside of the frame within the border.
    if (placement == LogoPlacement::Fill || size.width() <= 0 || size.height() <= 0)
        return rect;

    // A 4:3 television shows the 720 x 576 frame with each pixel 16:15 as
    // wide as high; a picture of square pixels keeps its shape there when
    // it is 15/16 as wide in frame pixels. It fills the inside of the frame
    // in one direction, centred in the other, and never grows beyond it.
    const float inW = rect.w;
    const float inH = rect.h;
    const float sw = float(size.width());
    const float sh = float(size.height());
    float w = inW;
    // The width of the inside is fitted first, and the height follows from the picture's shape and
    // the pixel aspect.
    float h = inW * LogoPixelWidth * sh / (LogoPixelHeight * sw);
    // Bars at left and right, or a picture that comes out too tall, fit the height instead; if
    // that leaves it too wide, the width is fitted again.
    if (placement == LogoPlacement::BarsLeftRight || h > inH) {
        h = inH;
        w = inH * LogoPixelHeight * sw / (LogoPixelWidth * sh);
        if (w > inW) {
            w = inW;
            h = inW * LogoPixelWidth * sh / (LogoPixelHeight * sw);
        }
    }
    // Centred in the whole frame, which is also the centre of its inside, since the border is the
    // same on both sides.
    rect.x = (float(LogoFrameWidth) - w) / 2.0f;
    rect.y = (float(LogoFrameHeight) - h) / 2.0f;
    rect.w = w;
    rect.h = h;
    return rect;
}

QImage paintLogoFrame(const QImage &picture, const LogoRect &rect, LogoScaling scaling)
{
    QImage frame = allocatePicture(QSize(LogoFrameWidth, LogoFrameHeight), QImage::Format_RGB32);
    frame.fill(Qt::black);
    // A null picture or a rectangle without area gives the black frame alone.
    if (picture.isNull() || !(rect.w > 0.0f) || !(rect.h > 0.0f))
        return frame;
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaling == LogoScaling::Smooth);
    painter.drawImage(QRectF(rect.x, rect.y, rect.w, rect.h), picture, QRectF(picture.rect()));
    return frame;
}

LogoFit askLogoFit(Prompter &prompter, const LogoResizeTexts &texts, QSize ratioSize, LogoBorder border)
{
    LogoFit fit;
    fit.border = border;
    if (prompter.question(texts.title, texts.frameQuestion, PromptIcon::None)) {
        // Letters alone would leave the logo black; ask until it is a
        // number. Cancel gives "" and so counts as 0.
        std::optional<qint16> width;
        while (!(width = parseBorderWidth(prompter.input(texts.title, texts.framePrompt, QString()))))
            ;
        fit.border.x = *width;
        fit.border.y = topBorderFor(*width);
    } else if (!texts.keepBorderOnNo) {
        fit.border = LogoBorder();
    }

    // At most one bars question is asked, chosen by the shape; a No leaves the placement as
    // LogoFit starts it.
    switch (logoAspect(ratioSize)) {
    case LogoAspect::Wider:
        if (prompter.question(texts.title, texts.widerQuestion, PromptIcon::None))
            fit.placement = LogoPlacement::BarsTopBottom;
        break;
    case LogoAspect::Higher:
        if (prompter.question(texts.title, texts.higherQuestion, PromptIcon::None))
            fit.placement = LogoPlacement::BarsLeftRight;
        break;
    case LogoAspect::None:
        break;
    }
    fit.rect = logoPlacementRect(ratioSize, fit.border, fit.placement);
    return fit;
}

QImage fitLogo(Prompter &prompter, const LogoResizeTexts &texts, const QImage &picture,
                   LogoBorder &border, QSize ratioSize, LogoScaling scaling)
{
    // Without a valid ratioSize, the picture's own size decides the shape.
    if (!ratioSize.isValid())
        ratioSize = picture.size();
    const LogoFit fit = askLogoFit(prompter, texts, ratioSize, border);
    border = fit.border;
    return paintLogoFrame(picture, fit.rect, scaling);
}

LogoAnswers::LogoAnswers(Prompter &others, const LogoResizeTexts &texts, std::optional<QString> frameWidth, bool bars)
    : m_others(others), m_texts(texts), m_frameWidth(std::move(frameWidth)), m_bars(bars)
{
}

void LogoAnswers::message(const QString &title, const QString &text, PromptIcon icon)
{
    m_others.message(title, text, icon);
}

bool LogoAnswers::question(const QString &title, const QString &text, PromptIcon icon)
{
    // Yes exactly when a frame width was given; both bars questions get the one answer, bars.
    if (text == m_texts.frameQuestion)
        return m_frameWidth.has_value();
    if (text == m_texts.widerQuestion || text == m_texts.higherQuestion)
        return m_bars;
    return m_others.question(title, text, icon);
}

QString LogoAnswers::input(const QString &title, const QString &prompt, const QString &defaultText)
{
    // Once the given width is handed out, an empty string is left in its place. A refused width is
    // therefore followed by "", which parses as 0 and ends askLogoFit's loop, and a later frame
    // question is answered Yes.
    if (prompt != m_texts.framePrompt)
        return m_others.input(title, prompt, defaultText);
    // Once only: a second request means the width was refused.
    return std::exchange(m_frameWidth, QString()).value_or(QString());
}

QString LogoAnswers::openFile(const FileDialogRequest &request)
{
    return m_others.openFile(request);
}

QString LogoAnswers::saveFile(const FileDialogRequest &request)
{
    return m_others.saveFile(request);
}

LogoResizeTexts logoFitTexts(const Texts &catalogue)
{
    LogoResizeTexts texts;
    texts.title = messageTitle();
    texts.frameQuestion = catalogue.catalogueText(10124);
    texts.framePrompt = catalogue.catalogueText(10125);
    texts.widerQuestion = catalogue.catalogueText(10126);
    texts.higherQuestion = catalogue.catalogueText(10127);
    texts.keepBorderOnNo = true;
    return texts;
}
