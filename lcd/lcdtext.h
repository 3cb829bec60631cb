#pragma once

#include <QFont>
#include <QImage>
#include <QString>

// A line of text as the logo takes it: black ink on white, every pixel
// pure black or white (the font drawn without anti-aliasing), cut to the
// ink. Empty text, or text without ink, gives a null image.
QImage renderLcdText(const QString &text, const QFont &font);
// The font at a size in logo pixels, drawn without anti-aliasing.
QFont lcdTextFont(const QString &family, int pixelSize);
