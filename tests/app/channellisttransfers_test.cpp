// The twelve channel-list buttons move exactly their box files.

#include "transfersfixture.h"

TEST_P(TransferRoundTrips, ChannelListButtonsMoveTheirFilesByteForByte)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("chosen"));
    for (const ChannelListButton &button : ChannelListButtons) {
        const int command = button.command;
        SCOPED_TRACE(command);
        const QString remotePath = QString::fromLatin1(button.remotePath);
        const QString name = remotePath.section(u'/', -1);
        const ConnectionField directory = fieldOfFolder(remotePath);
        const QByteArray bytes = awkwardBytes(command);
        const QString local = path("chosen/" + name + QString::number(command));
        if (button.download) {
            ASSERT_TRUE(putRemote(directory, name, bytes));
            // An older file of that name is replaced.
            ASSERT_TRUE(testfiles::write(local, "old"));
        } else {
            ASSERT_TRUE(testfiles::write(local, bytes));
        }
        const qsizetype logBefore = server->log().size();
        prompts.answer(local);
        click(command);

        ASSERT_EQ(prompts.prompts().size(), button.download ? 1u : 2u);
        const ScriptedPrompter::Prompt &dialog = prompts.prompts().front();
        EXPECT_EQ(dialog.kind, button.download ? Kind::Save : Kind::Open);
        EXPECT_EQ(dialog.request.filters,
                  (QList<FileFilter>{{QString::fromUtf8(button.filterDescription),
                                      {QString::fromUtf8(button.filterPattern)}}}));
        // The program folder first, then the folder chosen last.
        EXPECT_EQ(dialog.request.initialDirectory, command == 15 ? dir.path() : path("chosen"));
        EXPECT_TRUE(dialog.request.defaultExtension.isEmpty());
        // A download's save dialog starts with the box file's name.
        EXPECT_EQ(dialog.request.proposedName, button.download ? QFileInfo(button.remotePath).fileName() : "");
        // Exactly this file on the box was read or written.
        const QStringList log = server->log().mid(logBefore);
        if (button.download) {
            EXPECT_TRUE(takeMessages().empty());
            EXPECT_EQ(testfiles::read(local), bytes);
            EXPECT_EQ(fileCommands(log, {"RETR", "STOR", "RNTO"}), QStringList{"RETR " + remotePath})
                << log.join(u'|').toStdString();
        } else {
            EXPECT_EQ(takeMessages(), one(button.successText, PromptIcon::None));
            EXPECT_EQ(testfiles::read(server->file(remotePath.mid(1))), bytes);
            // Stored under that name, or under another one in its folder
            // and renamed to it.
            const QStringList written = fileCommands(log, {"STOR", "RNTO"});
            EXPECT_FALSE(written.filter(QRegularExpression(QStringLiteral("^(STOR|RNTO) ")
                                                           + QRegularExpression::escape(remotePath) + u'$'))
                             .isEmpty())
                << log.join(u'|').toStdString();
            EXPECT_EQ(written.filter(remotePath.section(u'/', 0, -2) + u'/').size(), written.size())
                << log.join(u'|').toStdString();
        }
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    EXPECT_EQ(server->connections(), 12);
    EXPECT_TRUE(server->log().filter(QStringLiteral("TYPE A")).isEmpty());
}
