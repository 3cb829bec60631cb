// The readers of the encoder tools on any bytes: bmp2jpg's bitmap header
// check and pixel decoder, mpeg2enc's parameter file and portable pixmap.
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/bmp2jpg/bitmappixels.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    BitmapHeader header;
    if (checkBitmapHeader(data, size, header, error)) {
        std::vector<uint8_t> rgb;
        decodeBitmapPixels(data, size, header, rgb);
    }
    EncoderParameters parameters;
    parseParameterFile(reinterpret_cast<const char *>(data), size, parameters, error);
    RgbPicture picture;
    parsePnm(data, size, picture, error);
    return 0;
}
