#pragma once

#include <QByteArray>

// Where File_open sends a file, by its first bytes: MPEG sequence headers,
// GIF, bitmap, JPEG, PNG and WebP pictures to the boot-logo page, all else to the LCD.
enum class OpenTarget { BootLogo, Lcd };

OpenTarget File_classify(const QByteArray &bytes);
// How many bytes of a file File_classify looks at.
constexpr qint64 File_classify_size = 12; // "WEBP" ends at byte 11
