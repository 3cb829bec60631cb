#include "base/passwordscramble.h"

namespace {

constexpr char16_t kMask = 0x17;
// Leads a character beyond U+00FF, written as four scrambled hex digits. A
// C1 control character: no password typed has one, so no line written
// before could have held it.
constexpr char16_t kWide = 0x80;

QChar flip(QChar c)
{
    return QChar(char16_t(c.unicode() ^ kMask));
}

} // namespace

QString Encrypt(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() <= 0xff) {
            result += flip(c);
            continue;
        }
        result += QChar(kWide);
        for (const QChar digit : QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0')))
            result += flip(digit);
    }
    return result;
}

QString Decrypt(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == kWide && i + 4 < text.size()) {
            QString digits;
            for (qsizetype d = 1; d <= 4; ++d)
                digits += flip(text.at(i + d));
            bool ok = false;
            const uint unit = digits.toUInt(&ok, 16);
            if (ok) {
                result += QChar(char16_t(unit));
                i += 4;
                continue;
            }
        }
        // Beyond U+00FF: a line written before these were scrambled.
        result += c.unicode() <= 0xff ? flip(c) : c;
    }
    return result;
}
