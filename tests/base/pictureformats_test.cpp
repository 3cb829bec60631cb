#include "base/pictureformats.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const QByteArray Webp("RIFF\x24\0\0\0WEBPVP8 ", 16);
const QByteArray Jfif("\xFF\xD8\xFF\xE0\x00\x10" "JFIF\x00", 11);
const QByteArray Exif("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00", 11);

std::string hex(const QByteArray &bytes)
{
    return bytes.left(12).toHex(' ').toStdString();
}

} // namespace

// What each loader and the decoder make of a file's first bytes.
TEST(PictureFormats, EachLoaderAndTheDecoderKnowTheirFormats)
{
    using F = PictureFormat;
    struct Case { QByteArray head; F bootLogo; F lcd; const char *reader; };
    const Case cases[] = {
        {QByteArray("\x00\x00\x01\xB3", 4), F::Mpeg, F::Unknown, ""},
        {QByteArray("\x00\x00\x01", 3), F::Unknown, F::Unknown, ""},
        {"GIF89a", F::Gif, F::Gif, "gif"},
        {"GIF87a", F::Gif, F::Gif, "gif"},
        {"GIF", F::Gif, F::Gif, ""},                      // no version: Qt decides
        {"BM", F::Bitmap, F::Bitmap, "bmp"},
        {Jfif, F::Jpeg, F::Jpeg, "jpeg"},
        {Exif, F::Jpeg, F::Jpeg, "jpeg"},
        {QByteArray("\xFF\xD8", 2), F::Jpeg, F::Jpeg, ""},
        {QByteArray("\0\0\0\0\0\0JFIF", 10), F::Jpeg, F::Jpeg, ""},
        {Png, F::Png, F::Png, "png"},
        {Png.left(7), F::Unknown, F::Unknown, ""},
        {Webp, F::Webp, F::Webp, "webp"},
        {Webp.left(11), F::Unknown, F::Unknown, ""},
        {QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), F::Unknown, F::Unknown, ""},
        // Decoded where a picture is read, but taken by neither loader.
        {QByteArray("II*\0\x08\0\0\0", 8), F::Unknown, F::Unknown, "tiff"},
        {QByteArray("MM\0*\0\0\0\x08", 8), F::Unknown, F::Unknown, "tiff"},
        {"hello world", F::Unknown, F::Unknown, ""},
        {QByteArray(), F::Unknown, F::Unknown, ""},
        // Byte 0 decides for the boot logo; the JFIF name outranks it for the LCD.
        {"GIF...JFIF", F::Gif, F::Jpeg, ""},
        {QByteArray("BM\0\0\0\0JFIF", 10), F::Bitmap, F::Jpeg, "bmp"},
        {QByteArray("\x00\x00\x01\xB3\0\0JFIF", 10), F::Mpeg, F::Jpeg, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(identifyPicture(c.head, PictureUse::BootLogo), c.bootLogo) << hex(c.head);
        EXPECT_EQ(identifyPicture(c.head, PictureUse::Lcd), c.lcd) << hex(c.head);
        EXPECT_EQ(pictureReaderOf(c.head), QByteArray(c.reader)) << hex(c.head);
    }
}

// A file of the RAW logo's size that starts like a camera's JPEG is a RAW
// logo to the LCD loader; the JFIF name still makes it a JPEG, and the
// boot-logo loader does not care for the size.
TEST(PictureFormats, OnlyTheLcdTakesAJpegStartOfTheRawSizeForARawLogo)
{
    EXPECT_EQ(identifyPicture(Exif, PictureUse::Lcd, true), PictureFormat::Unknown);
    EXPECT_EQ(identifyPicture(QByteArray("\xFF\xD8", 2), PictureUse::Lcd, true), PictureFormat::Unknown);
    EXPECT_EQ(identifyPicture(Jfif, PictureUse::Lcd, true), PictureFormat::Jpeg);
    EXPECT_EQ(identifyPicture(Exif, PictureUse::BootLogo, true), PictureFormat::Jpeg);
    // Other formats keep theirs at that size.
    EXPECT_EQ(identifyPicture(Png, PictureUse::Lcd, true), PictureFormat::Png);
}

TEST(PictureFormats, RowsGiveTheirDialogFilters)
{
    EXPECT_EQ(pictureFileFilter(PictureFormat::Png), (FileFilter{"PNG (*.png)", {"*.png"}}));
    EXPECT_EQ(pictureFileFilter(PictureFormat::Jpeg), (FileFilter{"JPEG (*.jpg *.jpeg)", {"*.jpg", "*.jpeg"}}));
    EXPECT_EQ(pictureFileFilter(PictureFormat::Unknown), FileFilter());
    for (const PictureFormatRow &row : pictureFormats())
        EXPECT_LE(qstrlen(row.reader) > 0, row.signature != nullptr) << row.name;
}
