// Tessel's palette pair as found anywhere, drawn: after one byte that picks
// the reading mode, 768 bytes are the PAL file, the rest the RAW file
// (missing bytes read as 0, extra ones are cut). The drawing log has a
// target of its own (tessellog_fuzz).
#include "tessel/neutrinologo.h"
#include "fuzzinput.h"

#include <QImage>

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzzinput::bytes(data + 1, size - 1);
    const PaletteTable palette = paletteFromBytes(bytes.left(PalSize));
    static RawPicture raw;
    rawFromBytes(bytes.mid(PalSize), raw);
    const ReadingMode modes[] = {ReadingMode::Normal, ReadingMode::Reversed, ReadingMode::Inverted};
    const ReadingMode mode = modes[data[0] % 3];
    static QImage target;
    drawLogo(palette, raw, mode, target);
    // Every pixel shows its palette entry in that reading.
    const int x = data[0] % LogoWidth;
    const int y = (size * 7) % LogoHeight;
    if (target.pixel(x, y) != (paletteColour(palette, raw.index(x, y), mode) | 0xFF000000u))
        __builtin_trap();
    readoutText(target.pixel(x, y), x, y);
    return 0;
}
