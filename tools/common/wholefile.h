#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// File access shared by the encoder tools: they read what Marlune left in
// the working folder and must neither hang on a FIFO nor leave a cut file
// behind.

// The first bytes of a regular file, mapped into memory: nothing is
// copied or zeroed, and only the pages used are ever read.
class MappedFile
{
public:
    MappedFile() = default;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    // Maps at most limit bytes of path. Anything but a regular file (a
    // FIFO, a device, a folder) is refused without blocking. On failure
    // returns false and sets error to the reason.
    bool map(const std::string &path, size_t limit, std::string &error);

    const uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    // The size of the whole file, of which at most the limit was mapped.
    unsigned long long fileSize() const { return m_fileSize; }

private:
    void release();

    const uint8_t *m_data = nullptr;
    size_t m_size = 0;
    unsigned long long m_fileSize = 0;
    bool m_mapped = false;
    std::vector<uint8_t> m_copy;   // where mapping is impossible
};

// The file a write to path ends in: path itself or, for a symbolic link,
// its final target. Only a missing or regular file may be written; for a
// FIFO, a device, a socket or a folder the reason is returned ("" when the
// write may go ahead).
std::string writeTarget(const std::string &path, std::string &target);

// Writes the bytes whole or not at all: a temporary file is made anew
// beside the target (a link is written through, see writeTarget), under a
// name nobody can have planted a link at, and renamed over it. Returns the
// system's reason on failure, "" on success.
std::string writeWhole(const std::string &path, const uint8_t *data, size_t size);
