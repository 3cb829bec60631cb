#pragma once

#include <QByteArray>

#include <cstring>

// Fields of a file's header read from its first bytes. A field that
// reaches beyond the end is not there: a comparison is not met, a number
// reads the missing bytes as 0.

// Whether bytes holds expected (size bytes) at offset.
inline bool bytesAt(const QByteArray &bytes, qsizetype offset, const char *expected, qsizetype size)
{
    return offset + size <= bytes.size() && std::memcmp(bytes.constData() + offset, expected, size_t(size)) == 0;
}

// The same for a string literal, without its closing zero.
template <qsizetype N>
bool bytesAt(const QByteArray &bytes, qsizetype offset, const char (&expected)[N])
{
    return bytesAt(bytes, offset, expected, N - 1);
}

// An unsigned little-endian number of size bytes (1 to 4) at offset.
inline quint32 littleEndianAt(const QByteArray &bytes, qsizetype offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8)
            | (offset + i < bytes.size() ? static_cast<unsigned char>(bytes.at(offset + i)) : 0u);
    return value;
}

// The same number signed, in two's complement of size bytes (2 or 4).
inline qint32 signedLittleEndianAt(const QByteArray &bytes, qsizetype offset, int size)
{
    const quint32 value = littleEndianAt(bytes, offset, size);
    return size == 2 ? qint32(qint16(value)) : qint32(value);
}
