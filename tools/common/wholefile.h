#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// File access shared by the encoder tools: they read what Marlune left in
// the working folder and must neither hang on a FIFO nor leave a cut file
// behind.

// Reads at most limit bytes of a regular file. Anything else (a FIFO, a
// device, a folder) is refused without blocking. On failure returns false
// and sets error to the reason.
bool readRegularFile(const std::string &path, size_t limit, std::vector<uint8_t> &bytes, std::string &error);

// Writes the bytes whole or not at all: a temporary file is made anew
// beside the target, under a name nobody can have planted a link at, and
// renamed over it. Returns the system's reason on failure, "" on success.
std::string writeWhole(const std::string &path, const uint8_t *data, size_t size);
