#include "app/channellistpage.h"

#include "base/texts.h"
#include "box/channellisttransfers.h"

#include <QGroupBox>
#include <QPushButton>

ChannelListPage::ChannelListPage(const TransferContext &transfers, QWidget *parent)
    : TabPage(transfers.texts, parent)
    , m_transfers(transfers)
{
    const struct { int number; const char *caption; int x; const char *buttons[4]; } frames[] = {
        {4, "Neutrino Settings", 2,
         {"services.xml Download", "bouquets.xml Download", "services.xml Upload", "bouquets.xml Upload"}},
        {5, "Enigma Settings", 146,
         {"services Download", "bouquets Download", "services Upload", "bouquets Upload"}},
        {6, "Lcars Settings", 290,
         {"lcars.dvb Download", "transponders Download", "lcars.dvb Upload", "transponders Upload"}},
    };
    int number = 15;
    for (const auto &f : frames) {
        auto *frame = new QGroupBox(QString::fromUtf8(f.caption), this);
        frame->setObjectName(QStringLiteral("Frame%1").arg(f.number));
        frame->setGeometry(f.x, 8, 145, 161);
        m_frames[f.number] = frame;
        for (int i = 0; i < 4; ++i, ++number)
            addCommand(number, QString::fromUtf8(f.buttons[i]), QRect(8, 24 + 32 * i, 129, 25), frame);
    }
    for (int n = 15; n <= 26; ++n)
        connect(command(n), &QPushButton::clicked, this, [this, n] { ChannelList_transfer(m_transfers, n); });
}

void ChannelListPage::applyTexts()
{
    applyCommandTexts();
    for (const auto &[number, frame] : m_frames)
        frame->setTitle(m_texts.Text_load(10037 + number));
}

void ChannelListPage::setControlsEnabled(bool enabled)
{
    // The frames of this page stay enabled; only its buttons lock.
    setCommandsEnabled(enabled);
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
