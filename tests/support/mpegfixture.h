#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>

// Boot logos made at run time: one intra picture, encoded with libavcodec as
// a bare MPEG-1 video stream ending in the sequence end code, as the box
// keeps its logo-fb.
namespace mpegfixture {

// Four solid areas on a 16-pixel grid, so the encoder's colour subsampling
// leaves their middles untouched: red left half, green top right, blue
// bottom right, white stripe across the middle of the right half.
QImage colourAreas(int width, int height);
// The colour colourAreas() puts at (x, y).
QRgb colourAt(int width, int height, int x, int y);

QByteArray encode(const QImage &picture);

// Every channel within tolerance.
bool close(QRgb a, QRgb b, int tolerance = 16);

// True when this process has a descriptor open on path (Linux /proc).
bool heldOpen(const QString &path);

} // namespace mpegfixture
