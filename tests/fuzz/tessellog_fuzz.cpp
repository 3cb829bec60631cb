// The drawing log of a palette pair: its head with the palette and the two
// file names (any text, written in Windows-1252), then the lines of one row.
// Two bytes pick the row, 768 are the PAL file, 720 that row of the RAW
// file, and the rest the two file names, one per line.
#include "tessel/neutrinologo.h"
#include "fuzzinput.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int y = (data[0] * 256 + data[1]) % LogoHeight;
    const QByteArray bytes = fuzzinput::bytes(data + 2, size - 2);
    const PaletteTable palette = paletteFromBytes(bytes.left(PalSize));
    // Only row y is read: it alone is filled (missing bytes read as 0).
    static RawPicture raw;
    const QByteArray row = bytes.mid(PalSize, LogoWidth);
    const auto rowStart = raw.bytes.begin() + RawHeaderSize + LogoWidth * y;
    std::fill(std::copy(row.begin(), row.end(), rowStart), rowStart + LogoWidth, 0);
    const QString names = QString::fromUtf8(bytes.mid(PalSize + LogoWidth));
    const QString rawPath = names.section(u'\n', 0, 0);
    const QString palPath = names.section(u'\n', 1);

    DrawLog log(rawPath, palPath, palette);
    const qsizetype head = log.bytes().size();
    log.addRow(y, raw, palette);
    // A row adds its 720 lines, one per pixel, and nothing else.
    if (QByteArrayView(log.bytes()).sliced(head).count("\r\n") != LogoWidth || !log.bytes().endsWith("\r\n"))
        __builtin_trap();
    return 0;
}
