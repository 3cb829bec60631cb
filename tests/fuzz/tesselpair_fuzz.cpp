// Tessel's palette pair as found anywhere: after one byte that picks the
// reading mode and the log, 768 bytes are the PAL file, the rest the RAW
// file.
#include "tessel/neutrinologo.h"
#include "fuzzinput.h"
#include "tesselpairinput.h"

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
    const PaletteTable palette = paletteFromBytes(bytes.left(768));
    RawPicture raw;
    rawFromBytes(bytes.mid(768), raw);
    const ReadingMode modes[] = {ReadingMode::Normal, ReadingMode::Reversed, ReadingMode::Inverted};
    QImage target;
    if (inputWritesLog(data[0])) {
        DrawLog log(QStringLiteral("/tmp/logo.raw"), QStringLiteral("/tmp/logo.pal"), palette);
        drawLogo(palette, raw, modes[data[0] % 3], target, &log);
    } else {
        drawLogo(palette, raw, modes[data[0] % 3], target);
    }
    return 0;
}
