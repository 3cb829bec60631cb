#include "base/pictureformats.h"

#include "base/bytefields.h"

namespace {

bool mpegSequence(const QByteArray &h) { return bytesAt(h, 0, "\x00\x00\x01\xB3"); }
bool gifMark(const QByteArray &h) { return bytesAt(h, 0, "GIF"); }
bool gifSignature(const QByteArray &h) { return bytesAt(h, 0, "GIF87a") || bytesAt(h, 0, "GIF89a"); }
bool bitmapMark(const QByteArray &h) { return bytesAt(h, 0, "BM"); }
// Start of image: JFIF, Exif and Adobe (CMYK) JPEGs alike.
bool jpegStart(const QByteArray &h) { return bytesAt(h, 0, "\xFF\xD8"); }
// The JFIF segment's name, also where the start of image is missing.
bool jfifName(const QByteArray &h) { return bytesAt(h, 6, "JFIF"); }
bool jpegSignature(const QByteArray &h) { return bytesAt(h, 0, "\xFF\xD8\xFF"); }
bool pngSignature(const QByteArray &h) { return bytesAt(h, 0, "\x89PNG\r\n\x1A\n"); }
bool webpSignature(const QByteArray &h) { return bytesAt(h, 0, "RIFF") && bytesAt(h, 8, "WEBP"); }
bool tiffSignature(const QByteArray &h) { return bytesAt(h, 0, "II*\0", 4) || bytesAt(h, 0, "MM\0*", 4); }

constexpr unsigned Lcd = unsigned(PictureUse::Lcd);
constexpr unsigned Both = PictureUse::BootLogo | PictureUse::Lcd;

// Only offset 0 tells the formats apart, except for JPEG's JFIF name at
// byte 6: the boot-logo loader goes by the order below, the LCD loader
// takes the JFIF name first.
const std::array<PictureFormatRow, 7> Rows = {{
    {PictureFormat::Mpeg, PictureKind::MpegStill, "MPEG-1", {{{mpegSequence}}}, nullptr, "", "*.m1v *.mpg",
     unsigned(PictureUse::BootLogo)},
    {PictureFormat::Gif, PictureKind::Raster, "GIF", {{{gifMark}}}, gifSignature, "gif", "*.gif", Both},
    {PictureFormat::Bitmap, PictureKind::Raster, "BMP", {{{bitmapMark}}}, bitmapMark, "bmp", "*.bmp", Both},
    // A RAW logo may start with the start-of-image bytes too; only its
    // size tells it from a camera's (Exif) JPEG.
    {PictureFormat::Jpeg, PictureKind::Raster, "JPEG",
     {{{jpegStart, 0, Lcd}, {jfifName, Lcd, 0}}}, jpegSignature, "jpeg", "*.jpg *.jpeg", Both},
    {PictureFormat::Png, PictureKind::Raster, "PNG", {{{pngSignature}}}, pngSignature, "png", "*.png", Both},
    {PictureFormat::Webp, PictureKind::Raster, "WebP", {{{webpSignature}}}, webpSignature, "webp", "*.webp",
     Both},
    // Decoded where a picture is read, taken by neither loader.
    {PictureFormat::Tiff, PictureKind::Raster, "TIFF", {{{tiffSignature}}}, tiffSignature, "tiff", "*.tif *.tiff",
     0},
}};

bool shows(const PictureMark &mark, const QByteArray &head, unsigned use, bool rawLogoSized)
{
    return mark.test && mark.test(head) && !(rawLogoSized && (mark.notAtRawSizeFor & use));
}

} // namespace

const std::array<PictureFormatRow, 7> &pictureFormats()
{
    return Rows;
}

const PictureFormatRow *pictureFormatRow(PictureFormat format)
{
    for (const PictureFormatRow &row : Rows)
        if (row.format == format)
            return &row;
    return nullptr;
}

PictureFormat identifyPicture(const QByteArray &head, PictureUse use, bool rawLogoSized)
{
    const unsigned bit = unsigned(use);
    for (const PictureFormatRow &row : Rows)
        if (row.takenBy & bit)
            for (const PictureMark &mark : row.marks)
                if ((mark.firstFor & bit) && shows(mark, head, bit, rawLogoSized))
                    return row.format;
    for (const PictureFormatRow &row : Rows)
        if (row.takenBy & bit)
            for (const PictureMark &mark : row.marks)
                if (shows(mark, head, bit, rawLogoSized))
                    return row.format;
    return PictureFormat::Unknown;
}

QByteArray pictureReaderOf(const QByteArray &head)
{
    for (const PictureFormatRow &row : Rows)
        if (row.signature && row.signature(head))
            return QByteArray(row.reader);
    return {};
}

FileFilter pictureFileFilter(PictureFormat format)
{
    const PictureFormatRow *row = pictureFormatRow(format);
    if (!row)
        return {};
    const QString patterns = QString::fromLatin1(row->patterns);
    return {QStringLiteral("%1 (%2)").arg(QLatin1String(row->name), patterns), patterns.split(u' ')};
}
