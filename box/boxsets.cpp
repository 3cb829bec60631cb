/*
 * Fetches all box files over one connection straight into a dated set folder, formats the outcome
 * and sends a set back by file name. backUpBoxSet does its work in the file step that runTransfer
 * runs. It writes each file atomically into the stamped folder and reads it back before counting
 * it as saved. boxSetSummary turns the resulting report into catalogue texts. restoreBoxSet sends
 * each box file present in the set through restoreBackup.
 */
#include "box/boxsets.h"

#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/boxbackup.h"
#include "box/ftpclient.h"
#include "box/uploadbackup.h"

#include <QDateTime>
#include <QDir>

BoxSetReport backUpBoxSet(const TransferContext &transfer, const QString &parent)
{
    BoxSetReport report;
    TransferSteps steps;
    // report is captured by reference, so reached stays false and the lists stay empty if the step
    // never runs.
    steps.fileStep = [&](const QString &) {
        report.reached = true;
        FtpClient *ftp = transfer.ftp();
        ConnectionSettings *settings = transfer.settings();
        report.box = ftp->Host();
        const QString folder = parent.isEmpty()
            ? backupWorkDir(transfer) + QStringLiteral("/box-backups/") + safeBackupFolderName(report.box)
            : parent;
        const QString set =
            folder + u'/' + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        for (const BoxFile &file : boxFiles()) {
            const QString name = QString::fromLatin1(file.name);
            QString directory = settings->field(file.directory);
            if (directory.isEmpty()) {
                report.missing << name;
                continue;
            }
            // A folder without its trailing slash is completed and written back into the settings
            // for later transfers.
            if (!directory.endsWith(u'/')) {
                directory += u'/';
                settings->setField(file.directory, directory);
            }
            QByteArray bytes;
            if (!callFtp([&] { return ftp->GetData(directory + name, bytes, FtpClient::Binary, BackupMaxBytes); })) {
                // An FTP 550 reply counts as the box not having the file. Any other failure is
                // recorded with the client's error text.
                if (ftp->lastReply() == 550)
                    report.missing << name;
                else
                    report.failed << name + QStringLiteral(": ") + ftp->errorString();
                continue;
            }
            QString reason;
            const QString target = set + u'/' + name;
            std::optional<QByteArray> check;
            // The read-back limit is one byte over the written size, so only an exact copy on disk
            // passes the comparison.
            if (QDir().mkpath(set) && writeFileAtomic(target, bytes, &reason)
                && (check = readFileHead(target, bytes.size() + 1, &reason)) && *check == bytes) {
                report.saved << name;
                // report.set is assigned only once a file has been saved, so it stays empty when
                // nothing was kept.
                report.set = set;
            } else {
                report.failed << name + QStringLiteral(": ")
                        + (reason.isEmpty() ? QStringLiteral("cannot write %1").arg(target) : reason);
            }
        }
    };
    runTransfer(transfer, steps);
    return report;
}

QString boxSetSummary(const TransferContext &transfer, const BoxSetReport &report)
{
    // Each line is a catalogue text with %1 replaced, and the first line also has %2 replaced.
    // Failed entries are listed one per line below their heading.
    const auto line = [&transfer](int id, const QString &value) {
        return transfer.texts.catalogueText(id).replace(QLatin1String("%1"), value);
    };
    QStringList lines;
    lines << transfer.texts.catalogueText(10714)
                 .replace(QLatin1String("%1"), report.box)
                 .replace(QLatin1String("%2"), QDir::toNativeSeparators(report.set));
    lines << line(10715, report.saved.join(QStringLiteral(", ")));
    // A heading over an empty list would read as if something were missing.
    if (!report.missing.isEmpty())
        lines << line(10716, report.missing.join(QStringLiteral(", ")));
    if (!report.failed.isEmpty())
        lines << line(10717, QStringLiteral("\n") + report.failed.join(u'\n'));
    return lines.join(u'\n');
}

// Each box file present as a regular file is sent in boxFiles() order. A failed upload does not
// stop the files after it.
std::vector<std::pair<QString, UploadResult>> restoreBoxSet(const TransferContext &transfer, const QString &set)
{
    std::vector<std::pair<QString, UploadResult>> results;
    for (const BoxFile &file : boxFiles()) {
        const QString path = set + u'/' + QString::fromLatin1(file.name);
        if (isRegularFile(path))
            results.emplace_back(QString::fromLatin1(file.name), restoreBackup(transfer, file, path));
    }
    return results;
}
