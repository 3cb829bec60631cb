#pragma once

#include "box/transferframe.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct BoxFile;

// The two transfers of one box file (box/backupstore.h) that the channel-list
// buttons, the LCD logo's download, the restores and the command line share.

// Fetches the file from its folder of the connection settings into a
// working file and hands that to deliver while the connection is still
// open; the working file goes afterwards. A failed download is told with
// the file's download text and delivers nothing. True when the file was
// fetched and deliver returned true.
bool downloadBoxFile(const TransferContext &transfer, const BoxFile &file,
                     const std::function<bool(const QString &fetched)> &deliver);
// The same into memory: no working file, for a caller that writes the
// bytes where they belong itself (once, whole).
bool downloadBoxFileBytes(const TransferContext &transfer, const BoxFile &file,
                          const std::function<bool(const QByteArray &fetched)> &deliver);

// Sends a local file as the box file, within the transfer frame: source()
// is asked before connecting ("" ends the transfer without contacting the
// box), the file is sent from a copy of it, the file it replaces is backed
// up first and the upload read back (uploadChecked), and the outcome is
// told with the file's own texts. remote empty: the file's folder of the
// connection settings. Failed also when the frame ended before sending
// anything.
UploadResult uploadBoxFile(const TransferContext &transfer, const BoxFile &file,
                           const std::function<QString()> &source, const QString &remote = {});
