// Decoding any picture within the limits, then the LCD import of it; and
// the boot logo's reduced JPEG decoding of the same bytes.
#include "base/fileaccess.h"
#include "base/jpegread.h"
#include "fuzzinput.h"
#include "lcd/lcdlogo.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QImage picture = decodePicture(fuzzinput::bytes(data, size));
    if (!picture.isNull()) {
        LcdLogo logo;
        logo.importPicture(picture);
    }
    QImage reduced;
    QSize held;
    QString error;
    readJpegCovering(data, qint64(size), QSize(90, 72), QSize(PictureMaxSide, PictureMaxSide), PictureMaxPixels,
                       reduced, held, error);
    return 0;
}
