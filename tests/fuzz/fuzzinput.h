#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the program's readers take file names, so
// each input is written to one scratch file first.
namespace fuzzinput {

// Sets up Qt once (image plugins, no display).
void start();
// The input as bytes.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
// A scratch folder of this process (in memory where the system allows),
// and the input written into it as name.
QString folder();
QString writeFile(const QString &name, const uint8_t *data, size_t size);

} // namespace fuzzinput
