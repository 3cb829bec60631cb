// Tessel's palette pair as found anywhere: the input's first 768 bytes are
// the PAL file, the rest the RAW file; drawn in every reading mode, with
// the log.
#include "companion/neutrinologo.h"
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
    const QByteArray bytes = fuzzinput::bytes(data, size);
    const PaletteTable palette = Palette_from_bytes(bytes.left(768));
    RawPicture raw;
    Raw_from_bytes(bytes.mid(768), raw);
    for (const ReadingMode mode : {ReadingMode::Normal, ReadingMode::Reversed, ReadingMode::Inverted}) {
        QImage target;
        if (mode == ReadingMode::Normal) {
            DrawLog log(QStringLiteral("/tmp/logo.raw"), QStringLiteral("/tmp/logo.pal"), palette);
            Logo_draw(palette, raw, mode, target, &log);
        } else {
            Logo_draw(palette, raw, mode, target);
        }
    }
    return 0;
}
