#pragma once

#include "base/pictureformats.h"

#include <QByteArray>

// Where openByContent sends a file, by its first bytes: whatever the boot-logo
// loader takes (MPEG sequence headers, GIF, bitmap, JPEG, PNG and WebP
// pictures) to the boot-logo page, all else to the LCD.
enum class OpenTarget { BootLogo, Lcd };

OpenTarget classifyFile(const QByteArray &bytes);
// How many bytes of a file classifyFile looks at.
constexpr qint64 ClassifyFileHeadBytes = PictureMarkBytes;
