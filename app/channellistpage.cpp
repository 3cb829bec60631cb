#include "app/channellistpage.h"

#include "base/texts.h"
#include "box/backupstore.h"
#include "box/channellisttransfers.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

const struct Frame
{
    int number;
    int textId;
    int x;
    ConnectionField directory;
} Frames[] = {
    {4, 10041, 2, ConnectionField::PathSettings1},   // Neutrino Settings
    {5, 10042, 146, ConnectionField::PathSettings2}, // Enigma Settings
    {6, 10043, 290, ConnectionField::PathSettings3}, // Lcars Settings
};

// The first button's top, the distance of two buttons' tops, and the space
// below the last one: four buttons make a frame of 161 pixels.
constexpr int ButtonTop = 24;
constexpr int RowPitch = 32;
constexpr int BottomMargin = 9;

} // namespace

ChannelListPage::ChannelListPage(const TransferContext &transfers, QWidget *parent)
    : TabPage(transfers.texts, parent)
    , m_transfers(transfers)
{
    // A frame for each user interface's folder; in it a button for each
    // transfer of that folder, one under the other. The frame grows with
    // its buttons.
    for (const Frame &f : Frames) {
        auto *frame = new QGroupBox(m_texts.catalogueText(f.textId), this);
        frame->setObjectName(QStringLiteral("Frame%1").arg(f.number));
        m_frames[f.number] = frame;
        int row = 0;
        for (const ChannelListTransfer &transfer : channelListTransfers()) {
            if (transfer.file->directory != f.directory)
                continue;
            const int number = transfer.command;
            connect(addCommand(number, transfer.textId, QRect(8, ButtonTop + RowPitch * row++, 129, 25), frame),
                    &QPushButton::clicked, this, [this, number] { transferChannelList(m_transfers, number); });
        }
        frame->setGeometry(f.x, 8, 145, ButtonTop + RowPitch * row + BottomMargin);
    }
    // Under the Neutrino frame, in the room the page has below the frames.
    const QRect neutrino = m_frames[Frames[0].number]->geometry();
    m_channelLists = new QPushButton(m_texts.catalogueText(10800), this);
    m_channelLists->setObjectName(QStringLiteral("cmdChannelLists"));
    m_channelLists->setGeometry(neutrino.x() + 8, neutrino.bottom() + 2, 129, 23);
    connect(m_channelLists, &QPushButton::clicked, this, &ChannelListPage::channelListsRequested);
}

void ChannelListPage::applyTexts()
{
    applyCommandTexts();
    for (const Frame &f : Frames)
        m_frames[f.number]->setTitle(m_texts.catalogueText(f.textId));
    m_channelLists->setText(m_texts.catalogueText(10800));
}

void ChannelListPage::setControlsEnabled(bool enabled)
{
    // The frames of this page stay enabled; only its buttons lock.
    setCommandsEnabled(enabled);
    m_channelLists->setEnabled(enabled);
}

void ChannelListPage::installDrops(const FileAction &, QSet<const QWidget *> &blockers)
{
    // Nothing is dropped on the channel lists.
    blockers.insert(this);
}

QGroupBox *ChannelListPage::frame(int number) const
{
    const auto it = m_frames.find(number);
    return it == m_frames.end() ? nullptr : it->second;
}
