// A boot logo from anywhere (a download from the box, a file from the web):
// the recognition of its first bytes, the box-ready check of its headers
// and the preview's decoding of its first picture.
#include "bootlogo/bootlogoload.h"
#include "base/mpegcheck.h"
#include "base/mpegpicture.h"
#include "fuzzinput.h"

// A boot logo is one picture of some ten kilobytes; longer inputs reach
// nothing new, only slower.
constexpr size_t MaxInputBytes = 64 * 1024;
// Pictures converted to RGB: up to 128 x 128.
constexpr qint64 MaxConvertedPixels = 128 * 128;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInputBytes)
        return 0;
    const QByteArray bytes = fuzzinput::bytes(data, size);
    recogniseBootLogo(bytes);
    const BoxReadyCheck check = checkBoxReadiness(bytes, qint64(size));
    describeBoxReadiness(check);
    // A stream whose headers pass has been decoded by the check, with the
    // same decoder the preview uses; every other one is decoded here. The
    // conversion to RGB runs the same fixed loops at any size, and its
    // edges (odd sides, chroma at the borders) show as well in a small
    // picture; at the box's size it took more than all the rest.
    if (!check.headersReady()) {
        const MpegPlanes planes = decodeFirstPicturePlanes(bytes);
        if (qint64(planes.size.width()) * planes.size.height() <= MaxConvertedPixels)
            planesToImage(planes);
    }
    return 0;
}
