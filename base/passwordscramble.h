#pragma once

#include <QString>

// The password line's scrambling: every character up to U+00FF is
// combined with a fixed one-byte mask; each function undoes the other.
// The mask only touches the low five bits, so no character from U+0020
// upwards can turn into a line break. A character beyond U+00FF becomes a
// U+0080 and its four hex digits, masked the same way, so that nothing of
// the password stays readable; such a character in clear, as lines written
// before held them, is read as it stands.
QString Encrypt(const QString &text);
QString Decrypt(const QString &text);
