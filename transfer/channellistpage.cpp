/*
 * Builds the channel-list page: three group boxes side by side, each holding four stacked buttons.
 * Both are kept in maps, so callers reach them by the numbers in their object names.
 */
#include "transfer/channellistpage.h"

#include <QGroupBox>
#include <QPushButton>

ChannelListPage::ChannelListPage(QWidget *parent)
    : QWidget(parent)
{
    const struct { int number; const char *caption; int x; const char *buttons[4]; } frames[] = {
        {4, "Neutrino Settings", 2,
         {"services.xml Download", "bouquets.xml Download", "services.xml Upload", "bouquets.xml Upload"}},
        {5, "Enigma Settings", 146,
         {"services Download", "bouquets Download", "services Upload", "bouquets Upload"}},
        {6, "Lcars Settings", 290,
         {"lcars.dvb Download", "transponders Download", "lcars.dvb Upload", "transponders Upload"}},
    };
    // Button numbers run on across the frames: Frame4 gets Command15 to Command18, Frame5
    // Command19 to Command22, and Frame6 Command23 to Command26.
    int number = 15;
    for (const auto &f : frames) {
        auto *frame = new QGroupBox(QString::fromUtf8(f.caption), this);
        frame->setObjectName(QStringLiteral("Frame%1").arg(f.number));
        frame->setGeometry(f.x, 8, 145, 161);
        m_frames[f.number] = frame;
        for (int i = 0; i < 4; ++i, ++number) {
            auto *button = new QPushButton(QString::fromUtf8(f.buttons[i]), frame);
            button->setObjectName(QStringLiteral("Command%1").arg(number));
            // Buttons sit 32 pixels apart, at y 24, 56, 88 and 120, and the last ends at 145
            // inside the 161-pixel frame.
            button->setGeometry(8, 24 + 32 * i, 129, 25);
            button->setAutoDefault(false);
            m_commands[number] = button;
        }
    }
}

QPushButton *ChannelListPage::command(int number) const
{
    // An unknown number gives nullptr and does not insert an entry.
    const auto it = m_commands.find(number);
    return it == m_commands.end() ? nullptr : it->second;
}

QGroupBox *ChannelListPage::frame(int number) const
{
    const auto it = m_frames.find(number);
    return it == m_frames.end() ? nullptr : it->second;
}
