// The LCD page's loader on any file: recognition, RAW reading and picture
// import, with every message it would show.
#include "app/fileopen.h"
#include "fuzzinput.h"
#include "lcd/lcdfile.h"
#include "lcd/lcdlogo.h"
#include "support/fakeshell.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FakeShell shell;
    classifyFile(fuzzinput::bytes(data, size));
    const QString path = fuzzinput::writeFile(QStringLiteral("logo"), data, size);
    LcdLogo logo;
    loadLcdLogo(logo, shell, shell.prompter(), shell, path, false);
    shell.prompts.clear();
    shell.recent.clear();
    return 0;
}
