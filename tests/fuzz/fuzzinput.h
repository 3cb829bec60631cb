#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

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
// Runs work on the one worker thread of this process and returns when it
// has finished. The readers hand a decoding to a thread of its own when
// they are called on the application's thread, so that the window keeps
// painting; off that thread they decode where they are called. Each input
// then costs its decoding, not a thread's start and end, which under the
// sanitizers cost more than reading a small picture.
void offMainThread(const std::function<void()> &work);
// A scratch folder of this process (in memory where the system allows),
// and the input written into it as name.
QString folder();
QString writeFile(const QString &name, const uint8_t *data, size_t size);

} // namespace fuzzinput
