#include "lcd/lcdfile.h"

#include "base/bytefields.h"
#include "base/fileaccess.h"
#include "base/pictureformats.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/systemreason.h"
#include "lcd/lcdlogo.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdlib>

namespace {


const LcdPictureTexts PictureTexts[] = {
    {PictureFormat::Jpeg, 10109, LcdPictureTexts::Blanks::None, false},
    {PictureFormat::Gif, 10110, LcdPictureTexts::Blanks::GifVersion, false},
    {PictureFormat::Bitmap, 10111, LcdPictureTexts::Blanks::BitmapSize, false},
    // PNG and WebP transparency shows the white of a cleared logo.
    {PictureFormat::Png, 10576, LcdPictureTexts::Blanks::PictureSize, true},
    {PictureFormat::Webp, 10577, LcdPictureTexts::Blanks::PictureSize, true},
};

QString bitmapMessage(const Texts &texts, int message, const QByteArray &bytes)
{
    // Top-down bitmaps store a negative height: show what the user sees.
    const long w = std::labs(signedLittleEndianAt(bytes, 18, 4));
    const long h = std::labs(signedLittleEndianAt(bytes, 22, 4));
    QString text = texts.catalogueText(message);
    text.replace(QLatin1String("%1"), QString::number(w)).replace(QLatin1String("%2"), QString::number(h));
    int second = 0;
    constexpr long width = LcdLogo::Width;
    constexpr long height = LcdLogo::Height;
    if (h == height && w > width)
        second = 10112;
    else if (w == width && h > height)
        second = 10113;
    else if (w > width && h > height)
        second = 10114;
    if (second)
        text += QLatin1String("\r\n") + texts.catalogueText(second);
    return text;
}

// The bitmap header with its size fields, the GIF version, the JPEG marker.
constexpr qint64 PictureHeaderSize = 64;

bool importPicture(LcdLogo &logo, const Texts &texts, Prompter &prompter, const QByteArray &bytes,
                   bool flattenOnWhite)
{
    // Decoded no larger than needed: no more pixels than the logo has.
    QSize held;
    const QImage picture = decodePictureCovering(bytes, QSize(LcdLogo::Width, LcdLogo::Height), &held);
    if (picture.isNull()) {
        // Too large to decode is no damaged file: say so.
        const QString tooLarge = pictureTooLargeReason(bytes, texts);
        if (tooLarge.isEmpty())
            showText(prompter, texts, 10063, PromptIcon::Error);
        else
            showMessage(prompter, tooLarge, PromptIcon::Error);
        return false;
    }
    const QImage flat = flattenOnWhite ? flattenPicture(picture, qRgb(255, 255, 255)) : picture;
    // Only near-black counts as black: a photograph would come out white.
    if (LcdLogo::hasShades(flat)
        && prompter.question(messageTitle(), texts.catalogueText(10648), PromptIcon::Question))
        logo.importPictureDithered(flat);
    else
        logo.importPicture(flat);
    return true;
}

QString modernMessage(const Texts &texts, const QByteArray &bytes, int text)
{
    const QSize size = pictureSize(bytes);
    return texts.catalogueText(text)
        .replace(QLatin1String("%1"), QString::number(qMax(size.width(), 0)))
        .replace(QLatin1String("%2"), QString::number(qMax(size.height(), 0)));
}

// The message naming the picture, its blanks filled from the file.
QString pictureMessage(const Texts &texts, const LcdPictureTexts &said, const QByteArray &bytes)
{
    switch (said.blanks) {
    case LcdPictureTexts::Blanks::None:
        return texts.catalogueText(said.message);
    case LcdPictureTexts::Blanks::GifVersion:
        return texts.catalogueText(said.message)
            .replace(QLatin1String("%1"), QString(QChar(littleEndianAt(bytes, 3, 1))))
            .replace(QLatin1String("%2"), QString(QChar(littleEndianAt(bytes, 4, 1))));
    case LcdPictureTexts::Blanks::BitmapSize:
        return bitmapMessage(texts, said.message, bytes);
    case LcdPictureTexts::Blanks::PictureSize:
        return modernMessage(texts, bytes, said.message);
    }
    return QString();
}

} // namespace

const LcdPictureTexts *lcdPictureTexts(PictureFormat format)
{
    for (const LcdPictureTexts &row : PictureTexts)
        if (row.format == format)
            return &row;
    return nullptr;
}

PictureFormat classifyLcdFile(const QByteArray &bytes, qint64 fileSize)
{
    const bool rawSized = (fileSize < 0 ? bytes.size() : fileSize) == LcdLogo::RawSize;
    return identifyPicture(bytes, PictureUse::Lcd, rawSized);
}

bool loadLcdLogo(LcdLogo &logo, const Texts &texts, Prompter &prompter, RecentList &recent, const QString &path,
              bool skipRecent)
{
    // The file is opened once and only what each step needs is read, once:
    // the headers for the recognition, the whole of a picture for its
    // message and the decoder, 7680 bytes of a RAW logo. Pipes, devices and
    // folders are refused rather than waited on.
    OpenedFile file;
    const QByteArray head = file.open(path) ? file.head(PictureHeaderSize) : QByteArray();
    if (head.isEmpty()) {
        showText(prompter, texts, 10063, PromptIcon::Error);
        return false;
    }

    if (!skipRecent)
        recent.addRecentFile(path);

    const PictureFormat format = classifyLcdFile(head, file.size());
    switch (format) {
    case PictureFormat::Jpeg:
    case PictureFormat::Gif:
    case PictureFormat::Bitmap:
    case PictureFormat::Png:
    case PictureFormat::Webp: {
        const LcdPictureTexts &said = *lcdPictureTexts(format);
        const QByteArray bytes = file.head(PictureMaxFileBytes);
        showMessage(prompter, pictureMessage(texts, said, bytes), PromptIcon::Information);
        return importPicture(logo, texts, prompter, bytes, said.flattenOnWhite);
    }
    // Formats the loader does not import read as RAW, as anything else.
    case PictureFormat::Mpeg:
    case PictureFormat::Tiff:
    case PictureFormat::Unknown: {
        const qint64 size = file.size();
        if (size > LcdLogo::RawSize)
            showText(prompter, texts, 10115, PromptIcon::Information);
        else if (size < LcdLogo::RawSize)
            showText(prompter, texts, 10116, PromptIcon::Information);
        logo.loadRaw(file.head(LcdLogo::RawSize));
        return true;
    }
    }
    return false;
}

bool saveLcdLogo(const LcdLogo &logo, const QString &path, QString *error)
{
    return writeFileAtomic(path, logo.toRaw(), error);
}

bool saveLcdBitmap(const LcdLogo &logo, const QString &path, QString *error)
{
    // Encode into memory first, so a failure never leaves a broken file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(logo.toImage().convertToFormat(QImage::Format_RGB888))) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return writeFileAtomic(path, buffer.data(), error);
}
