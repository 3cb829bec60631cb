#pragma once

#include "base/prompter.h"

#include <QByteArray>

#include <array>

// The picture formats both programs know, in one table: how a file's first
// bytes show each, what it holds, which Qt reader decodes it and which
// loader takes it. Adding a format is a row here and a reader for Qt; the
// LCD and boot-logo loaders switch over every format (a new one does not
// compile until each says what it makes of it), and their tests require
// texts for every format a row gives them.
enum class PictureFormat { Unknown, Mpeg, Gif, Bitmap, Jpeg, Png, Webp, Tiff };

// What a file of the format holds.
enum class PictureKind { Raster, MpegStill };

// The loaders that go by a file's first bytes. Where they differ, a row
// says so for each: a format a loader does not take is unknown to it.
enum class PictureUse : unsigned { BootLogo = 1, Lcd = 2 };

constexpr unsigned operator|(PictureUse a, PictureUse b)
{
    return unsigned(a) | unsigned(b);
}

// One way a format shows in the first bytes. A test that needs a byte
// beyond the end of the head is not met.
struct PictureMark
{
    bool (*test)(const QByteArray &head) = nullptr;
    // Loaders that look for this mark before any other format's.
    unsigned firstFor = 0;
    // Loaders for which a file of exactly the RAW LCD logo's size that
    // shows only this mark is a RAW logo, not a picture of the format.
    unsigned notAtRawSizeFor = 0;
};

struct PictureFormatRow
{
    PictureFormat format;
    PictureKind kind;
    const char *name;
    // Any one of them shows the format to a loader; first in table order
    // wins unless a mark goes first for that loader.
    std::array<PictureMark, 2> marks;
    // The whole signature, by which the decoder is told the format to
    // spare it asking every plugin; a looser mark lets Qt decide from the
    // content. Null when Qt has no reader of the format.
    bool (*signature)(const QByteArray &head);
    const char *reader;     // Qt's name of the reader
    const char *patterns;   // file name patterns, separated by blanks
    unsigned takenBy;       // PictureUse bits
};

// The rows, in the order a loader tries them.
const std::array<PictureFormatRow, 7> &pictureFormats();
// The row of format; nullptr for Unknown.
const PictureFormatRow *pictureFormatRow(PictureFormat format);

// How many first bytes every mark and signature fits in.
constexpr qint64 PictureMarkBytes = 12;

// The format a loader makes of a file's first bytes; rawLogoSized when the
// whole file has the RAW LCD logo's size. Unknown for anything the loader
// does not take.
PictureFormat identifyPicture(const QByteArray &head, PictureUse use, bool rawLogoSized = false);

// The Qt reader a picture's whole signature names; empty when none does.
QByteArray pictureReaderOf(const QByteArray &head);

// A dialog filter of a format from its row: "PNG (*.png)".
FileFilter pictureFileFilter(PictureFormat format);
