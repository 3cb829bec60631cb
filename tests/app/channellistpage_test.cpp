#include "app/channellistpage.h"
#include "box/backupstore.h"
#include "box/channellisttransfers.h"
#include "support/fakeservices.h"

#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <set>

// Every channel list of the box files gets its two buttons, each with its
// own caption, from the one table: a file added there reaches the page, the
// backups (which read the table itself) and the command line.
TEST(ChannelListTable, EveryChannelListHasADownloadAndAnUploadRow)
{
    std::set<int> commands;
    for (const BoxFile &file : boxFiles()) {
        int downloads = 0;
        int uploads = 0;
        for (const ChannelListTransfer &row : channelListTransfers()) {
            if (row.file != &file)
                continue;
            (row.download ? downloads : uploads)++;
            EXPECT_EQ(row.textId, row.download ? file.downloadCaption : file.uploadCaption) << file.name;
            EXPECT_NE(row.textId, 0) << file.name;
            EXPECT_EQ(channelListRow(row.command), &row);
            commands.insert(row.command);
        }
        EXPECT_EQ(downloads, file.logo ? 0 : 1) << file.name;
        EXPECT_EQ(uploads, file.logo ? 0 : 1) << file.name;
    }
    EXPECT_EQ(commands.size(), channelListTransfers().size());
}

// Each row's button is on the page, inside its frame, clear of the others:
// a frame grows with its buttons.
TEST(ChannelListTable, EveryRowHasAButtonInsideItsFrame)
{
    FakeServices services;
    ChannelListPage page(services.transfers());
    for (const ChannelListTransfer &row : channelListTransfers()) {
        QPushButton *button = page.command(row.command);
        ASSERT_NE(button, nullptr) << row.command;
        auto *frame = qobject_cast<QGroupBox *>(button->parentWidget());
        ASSERT_NE(frame, nullptr) << row.command;
        EXPECT_TRUE(frame->rect().contains(button->geometry())) << row.command;
        for (const ChannelListTransfer &other : channelListTransfers())
            if (other.command != row.command && page.command(other.command)->parentWidget() == frame) {
                EXPECT_FALSE(button->geometry().intersects(page.command(other.command)->geometry()));
            }
    }
}
