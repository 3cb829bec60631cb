// The readers of the encoder tools on any bytes: bmp2jpg's bitmap header
// check and pixel decoder, mpeg2enc's parameter file and portable pixmap.
#include "tools/bmp2jpg/bitmapheader.h"
#include "tools/bmp2jpg/bitmappixels.h"
#include "tools/mpeg2enc/parameterfile.h"
#include "tools/mpeg2enc/pnmfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    BitmapHeader header;
    BitmapRows rows;
    if (checkBitmapHeader(data, size, header, error) && rows.open(data, size, header)) {
        const size_t rowBytes = size_t(header.width) * size_t(rows.bytesPerPixel());
        unsigned sum = 0;
        for (int y = 0; y < header.height; ++y) {
            const uint8_t *row = rows.row(y);
            sum += row[0] + row[rowBytes - 1];
        }
        (void)sum;
    }
    EncoderParameters parameters;
    parseParameterFile(reinterpret_cast<const char *>(data), size, parameters, error);
    RgbPicture picture;
    parsePnm(data, size, picture, error);
    return 0;
}
