#pragma once

#include <QImage>
#include <QString>

// The first picture of an MPEG-1 file, a system stream or a bare video
// stream such as the box's logo-fb, as an RGB32 image of its coded size.
// A missing file, or one that holds no picture that decodes, gives a null
// image; nothing is reported and no decoder message reaches stderr. The
// file is read in one go and closed before decoding starts.
QImage decodeFirstPicture(const QString &path);
