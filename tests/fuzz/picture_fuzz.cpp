// Decoding any picture within the limits, then the LCD import of it.
#include "dialogs/fileaccess.h"
#include "fuzzinput.h"
#include "lcd/lcdlogo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QImage picture = Picture_decode(fuzzinput::bytes(data, size));
    if (!picture.isNull()) {
        LcdLogo logo;
        logo.importPicture(picture);
    }
    return 0;
}
