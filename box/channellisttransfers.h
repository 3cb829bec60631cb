#pragma once

#include "base/connectionsettings.h"
#include "base/prompter.h"
#include "box/transfercontext.h"

#include <QList>
#include <QString>

#include <vector>

struct BoxFile;

// The channel-list buttons of the settings page, Command15 on: a download
// and an upload button for each channel list of the box files
// (box/backupstore.h), grouped by the settings field of their folder, the
// downloads of a folder before its uploads. The page makes a button of
// each row, in the frame of its settings field.
struct ChannelListTransfer
{
    int command;
    int textId; // the caption of its button
    bool download;
    const BoxFile *file;
};

// The row of a command number, or null.
const ChannelListTransfer *channelListRow(int command);
// Every row, in the order of the buttons.
const std::vector<ChannelListTransfer> &channelListTransfers();

// The file dialogs' filter of a channel list: its description and pattern.
QList<FileFilter> dialogFilterOf(const BoxFile &file);

// One complete transfer of the row of command. A download fetches the file
// into ProgramDir, then asks for the target with the connection still open
// and copies it there whole or not at all; an upload asks for the file
// first and connects only when one was chosen. True when the file was
// saved, or arrived on the box (or the box had it already).
bool transferChannelList(const TransferContext &transfer, int command);
