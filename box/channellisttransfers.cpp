#include "box/channellisttransfers.h"

#include "base/fileaccess.h"
#include "base/dialogfolders.h"
#include "base/filedialogs.h"
#include "base/busystate.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "box/ftpclient.h"
#include "box/transferframe.h"

#include <QFile>

namespace {

constexpr ConnectionField Neutrino = ConnectionField::PathSettings1;
constexpr ConnectionField Enigma = ConnectionField::PathSettings2;
constexpr ConnectionField Lcars = ConnectionField::PathSettings3;
// The largest channel lists of the three systems hold a few megabytes; a
// box that sends more is not written down whole.
constexpr qint64 ChannelListMaxBytes = 64 * 1024 * 1024;

const std::vector<ChannelListTransfer> Rows = {
    {15, 10026, true, "services.xml", Neutrino, "/ftp-services-xml", "Services (XML)", "*.xml", 10090, 0},
    {16, 10027, true, "bouquets.xml", Neutrino, "/ftp-bouquets-xml", "Bouquets (XML)", "*.xml", 10091, 0},
    {17, 10028, false, "services.xml", Neutrino, nullptr, "Services (XML)", "*.xml", 10092, 10093},
    {18, 10029, false, "bouquets.xml", Neutrino, nullptr, "Bouquets (XML)", "*.xml", 10094, 10095},
    {19, 10030, true, "services", Enigma, "/ftp-services", "Services", "*.*", 10096, 0},
    {20, 10031, true, "bouquets", Enigma, "/ftp-bouquets", "Bouquets", "*.*", 10097, 0},
    {21, 10032, false, "services", Enigma, nullptr, "Services", "*.*", 10098, 10099},
    {22, 10033, false, "bouquets", Enigma, nullptr, "Bouquets", "*.*", 10100, 10101},
    {23, 10034, true, "lcars.dvb", Lcars, "/ftp-lcars", "Lcars (DVB)", "*.dvb", 10102, 0},
    {24, 10035, true, "transponders.dvb2", Lcars, "/ftp-transponders", "Transponders (DVB2)", "*.dvb2", 10103, 0},
    {25, 10036, false, "lcars.dvb", Lcars, nullptr, "Lcars (DVB)", "*.dvb", 10104, 10105},
    {26, 10037, false, "transponders.dvb2", Lcars, nullptr, "Transponders (DVB2)", "*.dvb2", 10106, 10107},
};

QList<FileFilter> filterOf(const ChannelListTransfer &row)
{
    return singleFilter(QString::fromUtf8(row.filterDescription), QString::fromUtf8(row.filterPattern));
}

void download(const TransferContext &transfer, const ChannelListTransfer &row)
{
    TransferSteps steps;
    steps.directory = row.directory;
    steps.fileStep = [&](const QString &directory) {
        FtpClient *ftp = transfer.ftp();
        const QString remote = directory + QString::fromUtf8(row.remoteName);
        const QString temporary = transfer.places.workDir() + QString::fromUtf8(row.temporaryName);
        if (!callFtp([&] { return ftp->getFile(remote, temporary, ChannelListMaxBytes); })) {
            tellFailedDownload(transfer, ftp, QString::fromUtf8(row.remoteName), ChannelListMaxBytes,
                                          row.failureText);
            QFile::remove(temporary);
            return;
        }
        QString target;
        askDuringTransfer([&] {
            target = chooseFileToSave(transfer.prompter, filterOf(row), QString(),
                                  transfer.places.dialogFolder(FileKind::ChannelLists),
                                  QString::fromUtf8(row.remoteName));
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, target);
        if (!target.isEmpty()) {
            QString reason;
            // The temporary file is ours alone; the target gets a copy of
            // it whole, or keeps what it held.
            if (!File_copy(temporary, target, &reason))
                tellDuringTransfer(transfer,
                              transfer.texts.catalogueText(10540).arg(QString::fromUtf8(row.remoteName), target, reason),
                              PromptIcon::Error);
        }
        QFile::remove(temporary);
    };
    runTransfer(transfer, steps);
}

void upload(const TransferContext &transfer, const ChannelListTransfer &row)
{
    QString source;
    TransferSteps steps;
    steps.directory = row.directory;
    steps.beforeConnect = [&] {
        askDuringTransfer([&] {
            source =
                chooseFileToOpen(transfer.prompter, filterOf(row), transfer.places.dialogFolder(FileKind::ChannelLists));
        });
        transfer.places.rememberDialogFolder(FileKind::ChannelLists, source);
        return !source.isEmpty();
    };
    steps.fileStep = [&](const QString &directory) {
        const QString remote = directory + QString::fromUtf8(row.remoteName);
        switch (uploadChecked(transfer, source, remote)) {
        case UploadResult::Arrived:
            tellDuringTransfer(transfer, row.successText, PromptIcon::None);
            break;
        case UploadResult::Altered:
            tellAlteredUpload(transfer, QString::fromUtf8(row.remoteName));
            break;
        case UploadResult::Failed:
            tellTransferFailure(transfer, row.failureText);
            break;
        case UploadResult::AlreadyThere:
        case UploadResult::NotSent:
        case UploadResult::Damaged:
            break;
        }
    };
    runTransfer(transfer, steps);
}

} // namespace

const std::vector<ChannelListTransfer> &channelListTransfers()
{
    return Rows;
}

const ChannelListTransfer *channelListRow(int command)
{
    for (const ChannelListTransfer &row : Rows)
        if (row.command == command)
            return &row;
    return nullptr;
}

void transferChannelList(const TransferContext &transfer, int command)
{
    const ChannelListTransfer *row = channelListRow(command);
    if (!row)
        return;
    if (row->download)
        download(transfer, *row);
    else
        upload(transfer, *row);
}
