#include "base/passwordscramble.h"

namespace {

constexpr char16_t kMask = 0x17;

QString scramble(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() <= 0xff)
            c = QChar(char16_t(c.unicode() ^ kMask));
    return result;
}

} // namespace

QString Encrypt(const QString &text)
{
    return scramble(text);
}

QString Decrypt(const QString &text)
{
    return scramble(text);
}
