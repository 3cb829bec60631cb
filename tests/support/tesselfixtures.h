#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures and palette pairs for Tessel's tests, made at run time.
namespace tesselfixtures {

// A 720 x 576 picture whose pixel i (row by row) has colour colours[i % n].
QImage cycling(const QList<QRgb> &colours);
// n different colours, none black, none white.
QList<QRgb> distinctColours(int n);
// RAW bytes: the header, then the given indices repeated to 414,720 pixels.
QByteArray rawBytes(const QByteArray &indices, const QByteArray &header = QByteArray("\xD0\x02\x40\x02\xFF", 5));
// A bitmap file with the given bits per pixel (1, 8 or 24; 32 only in the header).
QByteArray bitmapFile(int width, int height, int bitCount, QRgb colour);

} // namespace tesselfixtures
