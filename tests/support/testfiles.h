#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Small helpers for fixtures that tests make at run time.
namespace testfiles {

bool write(const QString &path, const QByteArray &bytes);
QByteArray read(const QString &path);
// A Windows bitmap of the given size, filled with one colour.
bool writeBitmap(const QString &path, int width, int height, QRgb colour);

} // namespace testfiles
