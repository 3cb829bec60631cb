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
    // same decoder the preview uses; every other one is decoded here.
    if (!check.headersReady())
        planesToImage(decodeFirstPicturePlanes(bytes));
    return 0;
}
