/*
 * Fetches every box file over one FTP connection into a dated set folder, turns the outcome into
 * text, checks a set against its manifest and sends a set back to the box. backUpBoxSet does all
 * its work inside the file step that runTransfer runs. It fills a hidden ".part" folder, writes
 * the manifest there last and only then renames the folder to its stamped name. boxSetSummary
 * formats the BoxSetReport that results. restoreBoxSet first asks boxSetProblems whether the set
 * is whole, then uploads file by file through restoreBackup and stops once the box stops
 * answering.
 */
#include "box/boxfileset.h"

#include "base/fileaccess.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/backupstore.h"
#include "box/boxfilesetmanifest.h"
#include "box/ftpclient.h"
#include "box/uploadbackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The box no longer answers, or too slowly: every further file would wait
// out the same time.
bool boxGone(const FtpClient &ftp)
{
    // Only these three causes end the run. Any other failure, such as a file the box refuses,
    // still leaves the next file worth asking for.
    const FailureCause cause = ftp.failureCause();
    return cause == FailureCause::NoAnswer || cause == FailureCause::StoppedAnswering
        || cause == FailureCause::TooSlow;
}

} // namespace

// The step lambda captures report by reference, so what it fills is what is returned. If
// runTransfer never calls the step, reached stays false and every list stays empty.
BoxSetReport backUpBoxSet(const TransferContext &transfer, const QString &parent)
{
    BoxSetReport report;
    TransferSteps steps;
    steps.fileStep = [&](const QString &) {
        report.reached = true;
        FtpClient *ftp = transfer.ftp();
        ConnectionSettings *settings = transfer.settings();
        report.box = ftp->host();
        // The box address passes through safeBackupFolderName, so it always stays one folder level
        // below the sets folder.
        const QString folder = parent.isEmpty()
            ? BackupStore(backupWorkDir(transfer)).setsFolder() + u'/' + safeBackupFolderName(report.box)
            : parent;
        const QDateTime taken = QDateTime::currentDateTimeUtc();
        // The stamp is in UTC with fixed-width fields down to milliseconds, so names sort in time
        // order as plain text.
        const QString stamp = taken.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        const QString set = folder + u'/' + stamp;
        // Filled under a name no set has and renamed once its list is
        // written: a run cut short leaves no folder that looks like a set.
        const QString filling = folder + QStringLiteral("/.") + stamp + QStringLiteral(".part");
        BoxSetManifest manifest{report.box, taken, {}};
        QString gone; // why the box is not asked for the files left
        for (const BoxFile &file : boxFiles()) {
            const QString name = QString::fromLatin1(file.name);
            // Each entry starts as Missing with no remote path. It stays that way both when no
            // folder is set and when the box lacks the file, so the manifest lists every box file
            // in boxFiles() order.
            BoxSetEntry entry{name, {}, BoxSetEntry::State::Missing, 0, {}};
            // Once the box is gone, each remaining file is recorded as Failed with the saved
            // reason instead of being asked for.
            if (!gone.isEmpty()) {
                entry.state = BoxSetEntry::State::Failed;
                report.failed << name + QStringLiteral(": ") + gone;
                manifest.entries << entry;
                continue;
            }
            QString directory = settings->field(file.directory);
            if (directory.isEmpty()) {
                report.missing << name;
                manifest.entries << entry;
                continue;
            }
            // A folder without its trailing slash is completed and written back into the settings,
            // e.g. "/var/tuxbox/config" becomes "/var/tuxbox/config/".
            if (!directory.endsWith(u'/')) {
                directory += u'/';
                settings->setField(file.directory, directory);
            }
            // The exact path fetched is kept, so a restore can send the file back there even after
            // the settings change.
            entry.remote = directory + name;
            QByteArray bytes;
            if (!callFtp([&] { return ftp->getData(entry.remote, bytes, BackupMaxBytes); })) {
                // A file the box lacks counts as missing, not failed, so it does not make
                // complete() false.
                if (boxLacksFile(*ftp)) {
                    report.missing << name;
                } else {
                    entry.state = BoxSetEntry::State::Failed;
                    report.failed << name + QStringLiteral(": ") + ftp->errorString();
                    // Only a failure that looks like the box is gone stops the rest of the run.
                    if (boxGone(*ftp))
                        gone = QStringLiteral("not asked for: ") + ftp->errorString();
                }
                manifest.entries << entry;
                continue;
            }
            QString reason;
            // The file is written atomically, then read back with a limit one byte over its size,
            // so a longer file comes back longer. Only an exact match counts as saved, with its
            // size and hash put in the manifest.
            const QString target = filling + u'/' + name;
            std::optional<QByteArray> check;
            if (QDir().mkpath(filling) && writeFileAtomic(target, bytes, &reason)
                && (check = readFileHead(target, bytes.size() + 1, &reason)) && *check == bytes) {
                report.saved << name;
                entry.state = BoxSetEntry::State::Saved;
                entry.size = bytes.size();
                entry.sha256 = sha256Hex(bytes);
            } else {
                entry.state = BoxSetEntry::State::Failed;
                report.failed << name + QStringLiteral(": ")
                        + (reason.isEmpty() ? QStringLiteral("cannot write %1").arg(target) : reason);
            }
            manifest.entries << entry;
        }
        // With nothing saved no set is made: the filling folder is removed and report.set stays
        // empty.
        if (report.saved.isEmpty()) {
            QDir(filling).removeRecursively();
            return;
        }
        QString reason;
        // The manifest is written inside the filling folder, so a folder only gets its stamped
        // name after it holds its list.
        if (!writeBoxSetManifest(filling, manifest, &reason)) {
            // Without its list the set is not known to be whole: nothing is kept.
        } else if (std::rename(QFile::encodeName(filling).constData(), QFile::encodeName(set).constData()) != 0) {
            // strerror(errno) supplies the system's reason for the failed rename.
            reason = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            // report.set is assigned only here, after the rename has succeeded.
            report.set = set;
            return;
        }
        // If the manifest or the rename fails, the whole folder is discarded. Every file that was
        // counted as saved moves into failed with that reason, so complete() turns false.
        QDir(filling).removeRecursively();
        for (const QString &name : std::as_const(report.saved))
            report.failed << name + QStringLiteral(": ") + reason;
        report.saved.clear();
    };
    runTransfer(transfer, steps);
    return report;
}

// Each part is a catalogue text with %1 (and %2 in the first) replaced. The saved line is always
// present, even when it is empty. Failed entries start on a new line, one per line.
QString boxSetSummary(const TransferContext &transfer, const BoxSetReport &report)
{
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

// A missing or unreadable manifest gives one problem and nothing more is checked. Otherwise Failed
// entries are reported and Missing ones skipped. Each Saved entry must name a known box file and
// read back with its recorded size and hash.
QStringList boxSetProblems(const QString &set, std::optional<BoxSetManifest> *read)
{
    QString reason;
    std::optional<BoxSetManifest> manifest = readBoxSetManifest(set, &reason);
    // read receives the manifest even when it is nullopt, so the caller can tell a set without a
    // list from one with problems.
    if (read)
        *read = manifest;
    if (!manifest)
        return {QStringLiteral("it has no readable %1 (%2): made by an older version, or cut short")
                    .arg(BoxSetManifestName, reason)};
    QStringList problems;
    for (const BoxSetEntry &entry : manifest->entries) {
        if (entry.state == BoxSetEntry::State::Failed) {
            problems << QStringLiteral("%1: could not be saved when the set was made").arg(entry.name);
            continue;
        }
        if (entry.state != BoxSetEntry::State::Saved)
            continue;
        if (!findBoxFile(entry.name)) {
            problems << QStringLiteral("%1: not a box file").arg(entry.name);
            continue;
        }
        // The limit is one byte over BackupMaxBytes, so a file that grew past the cap comes back
        // larger than any saved size.
        const std::optional<QByteArray> bytes = readFileHead(set + u'/' + entry.name, BackupMaxBytes + 1, &reason);
        if (!bytes)
            problems << QStringLiteral("%1: %2").arg(entry.name, reason);
        else if (bytes->size() != entry.size || sha256Hex(*bytes) != entry.sha256)
            problems << QStringLiteral("%1: holds %2 bytes, not the %3 bytes saved").arg(entry.name).arg(bytes->size()).arg(entry.size);
    }
    return problems;
}

BoxSetRestore restoreBoxSet(const TransferContext &transfer, const QString &set, bool evenIfIncomplete)
{
    BoxSetRestore restore;
    std::optional<BoxSetManifest> manifest;
    // Problems are always returned. While any remain and evenIfIncomplete is false, nothing is
    // sent and results stay empty.
    restore.problems = boxSetProblems(set, &manifest);
    if (!restore.problems.isEmpty() && !evenIfIncomplete)
        return restore;
    // False once the box does not answer: the files left are not tried.
    const auto sendOne = [&](const QString &name, UploadResult result) {
        restore.results.emplace_back(name, result);
        const FtpClient *ftp = transfer.ftp();
        // Every attempt is recorded. The function returns false only for a Failed upload when a
        // client exists and reports the box gone, and the loops break on false.
        return result != UploadResult::Failed || !ftp || !boxGone(*ftp);
    };
    if (manifest) {
        // Each file to exactly where it came from.
        for (const BoxSetEntry &entry : manifest->entries) {
            const BoxFile *file = findBoxFile(entry.name);
            const QString path = set + u'/' + entry.name;
            // Only Saved entries that name a known box file and still exist as regular files are
            // sent, each to its recorded remote path. With evenIfIncomplete, a changed file is
            // sent as it now is on disk.
            if (entry.state == BoxSetEntry::State::Saved && file && isRegularFile(path)
                && !sendOne(entry.name, restoreBackup(transfer, *file, path, entry.remote)))
                break;
        }
        return restore;
    }
    // A set from before sets carried their list: to the folders of the settings.
    for (const BoxFile &file : boxFiles()) {
        const QString path = set + u'/' + QString::fromLatin1(file.name);
        // No remote path is passed, so each file goes to its folder of the connection settings, in
        // boxFiles() order.
        if (isRegularFile(path) && !sendOne(QString::fromLatin1(file.name), restoreBackup(transfer, file, path)))
            break;
    }
    return restore;
}
