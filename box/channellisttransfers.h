#pragma once

#include "base/connectionsettings.h"
#include "box/transfercontext.h"

#include <QString>

#include <vector>


// The twelve channel-list buttons of the settings page, Command15 to
// Command26. They differ only in their row; the page makes a button of
// each row, in the frame of its settings field.
struct ChannelListTransfer
{
    int command;
    int textId;                   // the caption of its button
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
const ChannelListTransfer *channelListRow(int command);
// Every row, in the order of the buttons.
const std::vector<ChannelListTransfer> &channelListTransfers();

// One complete transfer of the row of command. A download fetches the file
// into ProgramDir, then asks for the target with the connection still open
// and copies it there whole or not at all; an upload asks for the file
// first and connects only when one was chosen.
void transferChannelList(const TransferContext &transfer, int command);
