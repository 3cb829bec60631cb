#pragma once

#include "base/connectionsettings.h"

#include <QString>

// The box's folders as the test servers serve them, one for each folder
// field of the connection settings: shared by every test that plays the box.
namespace testbox {

struct BoxFolder
{
    ConnectionField field;
    const char *folder;
};

inline const BoxFolder Folders[] = {
    {ConnectionField::Path, "var/tuxbox/boot"},
    {ConnectionField::PathSettings1, "var/tuxbox/config/zapit"},
    {ConnectionField::PathSettings2, "var/tuxbox/config/enigma"},
    {ConnectionField::PathSettings3, "var/tuxbox/config/lcars"},
};

inline QString folderOf(ConnectionField field)
{
    for (const BoxFolder &f : Folders)
        if (f.field == field)
            return QString::fromLatin1(f.folder);
    return {};
}

} // namespace testbox
