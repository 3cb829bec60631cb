#pragma once

#include <cstdint>

// The palette-pair target's first byte: whether the input is drawn with
// the log of every pixel. The log is slow (seconds an input, whatever its
// size), so one input in sixteen writes it, and the corpus starts on the
// other path.
inline bool inputWritesLog(std::uint8_t first)
{
    return (first & 0xF0) == 0xF0;
}
