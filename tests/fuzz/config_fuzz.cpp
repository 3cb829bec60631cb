// The configuration file as anyone may have edited it: read, written back
// and read again.
#include "base/configfile.h"
#include "support/fakeconfigplaces.h"
#include "base/infilepasswordstore.h"
#include "fuzzinput.h"
#include "support/connectionrecord.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzinput::writeFile(QStringLiteral("marlune.cfg"), data, size);
    ConnectionRecord record;
    FakeConfigPlaces places(record);
    ConfigFile config(fuzzinput::folder(), QStringLiteral("Marlune"), std::make_unique<InFilePasswordStore>());
    config.loadConfig(places);
    config.saveConfig(places);
    ConnectionRecord again;
    FakeConfigPlaces placesAgain(again);
    config.loadConfig(placesAgain);
    // What was written reads back the same.
    for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i)
        if (record.field(ConnectionField(i)) != again.field(ConnectionField(i)))
            __builtin_trap();
    if (places.recent != placesAgain.recent || places.languageValue != placesAgain.languageValue)
        __builtin_trap();
    return 0;
}
