#pragma once

#include "base/connectionsettings.h"
#include "box/transfercontext.h"

#include <QString>


// The twelve channel-list buttons of the settings page, Command15 to
// Command26. They differ only in their row.
struct ChannelListTransfer
{
    int command;
    bool download;
    const char *remoteName;       // the file on the box
    ConnectionField directory;    // the settings field naming its folder
    const char *temporaryName;    // in ProgramDir while a download waits for its target
    const char *filterDescription;
    const char *filterPattern;
    int failureText;
    int successText;              // uploads only
};

// The row of a command number, or null.
const ChannelListTransfer *ChannelList_row(int command);

// One complete transfer of the row of command. A download fetches the file
// into ProgramDir, then asks for the target with the connection still open
// and copies it there whole or not at all; an upload asks for the file
// first and connects only when one was chosen.
void ChannelList_transfer(const TransferContext &transfer, int command);
