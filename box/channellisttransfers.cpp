/*
 * Turns the box's non-logo files into numbered channel-list transfer rows and carries out the row
 * that a command number names. makeRows builds the table once, and channelListRow looks a command
 * up in it. transferChannelList then runs either download, which lets the user pick where the
 * fetched file is copied, or upload, which lets the user pick the local file to send. Both dialogs
 * run through askDuringTransfer and remember their folder under FileKind::ChannelLists.
 */
#include "box/channellisttransfers.h"

#include "base/fileaccess.h"
#include "base/dialogfolders.h"
#include "base/filedialogs.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/boxfiletransfers.h"
#include "box/transferframe.h"

#include <algorithm>

namespace {

constexpr int FirstCommand = 15;

std::vector<ChannelListTransfer> makeRows()
{
    std::vector<ConnectionField> folders;
    for (const BoxFile &file : boxFiles())
        if (!file.logo && std::find(folders.begin(), folders.end(), file.directory) == folders.end())
            folders.push_back(file.directory);
    std::vector<ChannelListTransfer> rows;
    // Rows go folder by folder, in order of first appearance, with all downloads before all
    // uploads. For example, folder A with a1 and a2 and folder B with b1 give 15 to 18 as download
    // a1, download a2, upload a1, upload a2, then 19 and 20 for b1.
    for (ConnectionField folder : folders)
        for (const bool download : {true, false})
            for (const BoxFile &file : boxFiles())
                if (!file.logo && file.directory == folder)
                    rows.push_back({FirstCommand + int(rows.size()), download ? file.downloadCaption : file.uploadCaption,
                                    download, &file});
    return rows;
}

bool download(const TransferContext &transfer, const BoxFile &file)
{
    const QString name = QString::fromLatin1(file.name);
    return downloadBoxFile(transfer, file, [&](const QString &fetched) {
        QString target;
        askDuringTransfer([&] {
            target = chooseFileToSave(transfer.prompter, dialogFilterOf(file), QString(),
                                      transfer.places.dialogFolder(FileKind::ChannelLists), name);
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, target);
        // An empty target means the dialog was closed without a choice, so the download reports
        // false and copies nothing.
        if (target.isEmpty())
            return false;
        QString reason;
        // The fetched file is ours alone; the target gets a copy of it
        // whole, or keeps what it held.
        if (File_copy(fetched, target, &reason))
            return true;
        tellDuringTransfer(transfer, transfer.texts.catalogueText(10540).arg(name, target, reason), PromptIcon::Error);
        return false;
    });
}

bool upload(const TransferContext &transfer, const BoxFile &file)
{
    const UploadResult result = uploadBoxFile(transfer, file, [&] {
        QString source;
        askDuringTransfer([&] {
            source = chooseFileToOpen(transfer.prompter, dialogFilterOf(file),
                                      transfer.places.dialogFolder(FileKind::ChannelLists));
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, source);
        return source;
    });
    // A file the box already holds counts as success as well.
    return result == UploadResult::Arrived || result == UploadResult::AlreadyThere;
}

} // namespace

QList<FileFilter> dialogFilterOf(const BoxFile &file)
{
    return singleFilter(QString::fromUtf8(file.filterDescription), QString::fromUtf8(file.filterPattern));
}

const std::vector<ChannelListTransfer> &channelListTransfers()
{
    // Built on the first call only, so the rows' command numbers and file pointers stay fixed
    // after that.
    static const std::vector<ChannelListTransfer> rows = makeRows();
    return rows;
}

const ChannelListTransfer *channelListRow(int command)
{
    for (const ChannelListTransfer &row : channelListTransfers())
        if (row.command == command)
            return &row;
    return nullptr;
}

bool transferChannelList(const TransferContext &transfer, int command)
{
    const ChannelListTransfer *row = channelListRow(command);
    // A command that is not in the table starts no transfer.
    if (!row)
        return false;
    return row->download ? download(transfer, *row->file) : upload(transfer, *row->file);
}
