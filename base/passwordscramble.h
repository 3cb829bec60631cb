#pragma once

#include <QString>

// The password line's scrambling: every character up to U+00FF is
// combined with a fixed one-byte mask; each function undoes the other.
// The mask only touches the low five bits, so no character from U+0020
// upwards can turn into a line break. Characters beyond U+00FF pass as
// they are.
QString Encrypt(const QString &text);
QString Decrypt(const QString &text);
