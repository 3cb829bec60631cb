#pragma once

#include "box/transferframe.h"

#include <QString>

#include <optional>

class FtpClient;

// Before an upload replaces a box file, the box's current file is fetched
// over the same connection and kept (BackupStore, in the working-files place
// of ProgramPlaces). Nothing on the box is lost by an upload:
// - the box has no such file (reply 550): nothing to keep, the upload goes on;
// - it cannot be fetched, or not kept: the user is asked whether to
//   overwrite it without a backup;
// - it is byte for byte the file to send: nothing is sent, and the user is
//   told that the box has it already.
// Nothing when the upload is to go on; otherwise what the upload ends with
// (AlreadyThere or NotSent), already told to the user.
// kept, if given, receives the path of the version kept ("" when none was).
std::optional<UploadResult> backUpBeforeUpload(const TransferContext &transfer, const QString &local,
                                                 const QString &remote, QString *kept = nullptr);

// The last download failed because the box has no such file, or not even
// its folder: the refusal of the RETR itself, not a size query.
bool boxLacksFile(const FtpClient &ftp);

// Box files larger than this are not fetched whole: the backup then counts
// as failed and the user is asked.
constexpr qint64 BackupMaxBytes = 64 * 1024 * 1024;

// The backup folder of every window: ProgramPlaces' working-files place of
// the program folder.
QString backupWorkDir(const TransferContext &transfer);

struct BoxFile;

// Sends a kept version (or any local file) to the box as the upload of that
// box file does: within the transfer frame, with the replaced file backed up
// first and the upload read back, telling the user the outcome with the
// file's own texts. remote empty: the file's folder of the connection
// settings. Failed also when the frame ended before sending anything.
UploadResult restoreBackup(const TransferContext &transfer, const BoxFile &file, const QString &source,
                            const QString &remote = {});
