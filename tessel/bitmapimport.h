#pragma once

#include "base/logoresize.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class Prompter;

namespace tessel {

// Outer size of the hidden picture box a bitmap is loaded into: the
// picture plus its sunken border of two pixels on each side. The fitting
// decides the proportions from this size.
constexpr int PictureBoxBorder = 2;

// What the first 30 bytes of a file say: whether it is a bitmap ("BM")
// and how many colours its bit count allows (2 to the power of it).
struct BitmapHeader
{
    bool isBitmap = false;
    int bitCount = 0;
    // "16777216" for 24 bits; numbers beyond 64 bits in the short form.
    QString colourCountText() const;
    bool tooManyColours() const { return bitCount > 8; }
};
BitmapHeader readBitmapHeader(const QByteArray &head);

// Tessel's texts for the shared fitting; every prompt titled "Hinweis",
// and No to the frame question means no frame.
LogoResizeTexts tesselLogoFitTexts();

QString notBitmapText();
QString colourDepthQuestion(const BitmapHeader &header);

// "Bitmap laden" after the file is chosen: the header check, the colour
// question (askColourDepth; the command line accepts without asking), the
// decoding and the fitting into 720 x 576. Messages and questions go to
// prompter; nullopt when the import ends without a picture.
std::optional<QImage> importBitmap(Prompter &prompter, const QString &path, bool askColourDepth);

} // namespace tessel
