// The LCD page's loader on any file: recognition, RAW reading and picture
// import, with every message it would show.
#include "app/fileopen.h"
#include "fuzzinput.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"
#include "support/fakeservices.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FakeServices services;
    classifyFile(fuzzinput::bytes(data, size));
    const QString path = fuzzinput::writeFile(QStringLiteral("logo"), data, size);
    fuzzinput::offMainThread([&] {
        LcdLogo logo;
        loadLcdLogo(logo, services, services.prompter(), services, path, false);
    });
    services.prompts.clear();
    services.recent.clear();
    return 0;
}
