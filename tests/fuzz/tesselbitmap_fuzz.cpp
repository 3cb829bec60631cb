// Tessel's "Bitmap laden" on any file: header check, colour question,
// decoding and fitting, answered Yes to every question.
#include "tessel/bitmapimport.h"
#include "fuzzinput.h"
#include "support/scriptedprompter.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tessel::readBitmapHeader(fuzzinput::bytes(data, size).left(30));
    const QString path = fuzzinput::writeFile(QStringLiteral("picture.bmp"), data, size);
    ScriptedPrompter prompts;
    for (int i = 0; i < 4; ++i)
        prompts.answer(true);
    fuzzinput::offMainThread([&] { tessel::importBitmap(prompts, path, true); });
    return 0;
}
