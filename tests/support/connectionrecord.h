#pragma once

#include "base/connectionsettings.h"

// Connection settings held in memory, starting from the designed
// defaults: for code that needs the record without the dialog.
class ConnectionRecord : public ConnectionSettings
{
public:
    ConnectionRecord() : ConnectionSettings(designedDefaults()) {}
};
