// The readers of the encoder tools on any bytes: bmp2jpg's bitmap header
// check, mpeg2enc's parameter file and portable pixmap.
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    BitmapHeader header;
    checkBitmapHeader(data, size, header, error);
    EncoderParameters parameters;
    parseParameterFile(reinterpret_cast<const char *>(data), size, parameters, error);
    RgbPicture picture;
    parsePnm(data, size, picture, error);
    return 0;
}
