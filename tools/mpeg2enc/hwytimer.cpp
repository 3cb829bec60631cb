// Debian's libavcodec pulls in libjxl and with it Highway (libhwy 1.0),
// whose benchmark helper measures the timer resolution in a static
// initialiser: some 4 ms of busy loop at every start of mpeg2enc, about a
// tenth of the whole start, for a value that only Highway's own
// benchmarking functions read. The executable comes first in the symbol
// search order and libhwy calls the function through its procedure
// linkage table, so this definition (exported by tools.cmake) is the one
// that runs. Where libhwy is absent or different it is simply unused.
#include <cstdint>

namespace hwy::platform {

uint64_t TimerResolution()
{
    return 100;   // ticks, a typical measured value; never used for timing here
}

} // namespace hwy::platform
