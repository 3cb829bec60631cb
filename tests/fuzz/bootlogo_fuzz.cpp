// A boot logo from anywhere (a download from the box, a file from the web):
// the recognition of its first bytes, the box-ready check of its headers
// and the preview's decoding of its first picture.
#include "bootlogo/bootlogoload.h"
#include "base/mpegcheck.h"
#include "base/mpegpicture.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzinput::bytes(data, size);
    recogniseBootLogo(bytes);
    describeBoxReadiness(checkBoxReadiness(bytes, qint64(size)));
    planesToImage(decodeFirstPicturePlanes(bytes));
    return 0;
}
