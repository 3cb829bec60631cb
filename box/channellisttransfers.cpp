#include "box/channellisttransfers.h"

#include "base/fileaccess.h"
#include "base/dialogfolders.h"
#include "base/fileboxes.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/cftp.h"
#include "box/transferframe.h"

#include <QFile>

namespace {

constexpr ConnectionField Neutrino = ConnectionField::PathSettings1;
constexpr ConnectionField Enigma = ConnectionField::PathSettings2;
constexpr ConnectionField Lcars = ConnectionField::PathSettings3;
// The largest channel lists of the three systems hold a few megabytes; a
// box that sends more is not written down whole.
constexpr qint64 ChannelListMaxBytes = 64 * 1024 * 1024;

const ChannelListTransfer Rows[] = {
    {15, true, "services.xml", Neutrino, "/ftp-services-xml", "Services (XML)", "*.xml", 10090, 0},
    {16, true, "bouquets.xml", Neutrino, "/ftp-bouquets-xml", "Bouquets (XML)", "*.xml", 10091, 0},
    {17, false, "services.xml", Neutrino, nullptr, "Services (XML)", "*.xml", 10092, 10093},
    {18, false, "bouquets.xml", Neutrino, nullptr, "Bouquets (XML)", "*.xml", 10094, 10095},
    {19, true, "services", Enigma, "/ftp-services", "Services", "*.*", 10096, 0},
    {20, true, "bouquets", Enigma, "/ftp-bouquets", "Bouquets", "*.*", 10097, 0},
    {21, false, "services", Enigma, nullptr, "Services", "*.*", 10098, 10099},
    {22, false, "bouquets", Enigma, nullptr, "Bouquets", "*.*", 10100, 10101},
    {23, true, "lcars.dvb", Lcars, "/ftp-lcars", "Lcars (DVB)", "*.dvb", 10102, 0},
    {24, true, "transponders.dvb2", Lcars, "/ftp-transponders", "Transponders (DVB2)", "*.dvb2", 10103, 0},
    {25, false, "lcars.dvb", Lcars, nullptr, "Lcars (DVB)", "*.dvb", 10104, 10105},
    {26, false, "transponders.dvb2", Lcars, nullptr, "Transponders (DVB2)", "*.dvb2", 10106, 10107},
};

// The channel lists must reach the box unchanged; ASCII breaks them on any
// server that converts line ends.
constexpr int Type = cFTP::Binary;

QString filterOf(const ChannelListTransfer &row)
{
    return Transfer_filter(QString::fromUtf8(row.filterDescription), QString::fromUtf8(row.filterPattern));
}

// The temporary file is ours alone; the target gets a copy of it whole, or
// keeps what it held.
bool copyWhole(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        *error = source.errorString();
        return false;
    }
    return File_write_atomic(to, bytes, error);
}

void download(const TransferContext &transfer, const ChannelListTransfer &row)
{
    TransferSteps steps;
    steps.directory = row.directory;
    steps.fileStep = [&](const QString &directory) {
        cFTP *ftp = transfer.ftp();
        const QString remote = directory + QString::fromUtf8(row.remoteName);
        const QString temporary = transfer.places.workDir() + QString::fromUtf8(row.temporaryName);
        if (!Transfer_call([&] { return ftp->GetFile(remote, temporary, Type, ChannelListMaxBytes); })) {
            Transfer_tell_failed_download(transfer, ftp, QString::fromUtf8(row.remoteName), ChannelListMaxBytes,
                                          row.failureText);
            QFile::remove(temporary);
            return;
        }
        QString target;
        Transfer_ask([&] {
            target = FileBox_save(transfer.prompter, filterOf(row), QString(),
                                  transfer.places.dialogFolder(FileKind::ChannelLists));
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, target);
        if (!target.isEmpty()) {
            QString reason;
            if (!copyWhole(temporary, target, &reason))
                Transfer_tell(transfer,
                              transfer.texts.Text_load(10540).arg(QString::fromUtf8(row.remoteName), target, reason),
                              PromptIcon::Error);
        }
        QFile::remove(temporary);
    };
    Transfer_run(transfer, steps);
}

void upload(const TransferContext &transfer, const ChannelListTransfer &row)
{
    QString source;
    TransferSteps steps;
    steps.directory = row.directory;
    steps.beforeConnect = [&] {
        Transfer_ask([&] {
            source =
                FileBox_open(transfer.prompter, filterOf(row), transfer.places.dialogFolder(FileKind::ChannelLists));
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, source);
        return !source.isEmpty();
    };
    steps.fileStep = [&](const QString &directory) {
        const QString remote = directory + QString::fromUtf8(row.remoteName);
        switch (Transfer_upload(transfer, source, remote, Type)) {
        case UploadResult::Arrived:
            Transfer_tell(transfer, row.successText, PromptIcon::None);
            break;
        case UploadResult::Altered:
            Transfer_report_altered(transfer, QString::fromUtf8(row.remoteName));
            break;
        case UploadResult::Failed:
            Transfer_fail(transfer, row.failureText);
            break;
        case UploadResult::AlreadyThere:
        case UploadResult::NotSent:
            break;
        }
    };
    Transfer_run(transfer, steps);
}

} // namespace

const ChannelListTransfer *ChannelList_row(int command)
{
    for (const ChannelListTransfer &row : Rows)
        if (row.command == command)
            return &row;
    return nullptr;
}

void ChannelList_transfer(const TransferContext &transfer, int command)
{
    const ChannelListTransfer *row = ChannelList_row(command);
    if (!row)
        return;
    if (row->download)
        download(transfer, *row);
    else
        upload(transfer, *row);
}
