#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes a picture as a baseline JPEG (JFIF) with libjpeg at the given
// quality, 1 to 100. At 100 the colour is kept at full resolution: the
// picture is decoded and encoded once more on its way to the boot logo.
// Returns false and sets error when libjpeg fails.
bool writeJpeg(const QImage &image, int quality, QByteArray &jpeg, QString &error);
