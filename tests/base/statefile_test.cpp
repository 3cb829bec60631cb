/*
 * Checks that a StateFile keeps values across instances at one path, refuses a key or value that
 * would split or break a line, and reports why a write to a missing folder fails.
 */
#include "base/statefile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(StateFile, KeepsValuesAcrossRunsAndRefusesWhatWouldBreakALine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StateFile::fileName());
    {
        StateFile state(path);
        EXPECT_EQ(state.value(QStringLiteral("zoom"), QStringLiteral("1")), QStringLiteral("1"));
        EXPECT_TRUE(state.setValue(QStringLiteral("folder.pictures"), QStringLiteral("/home/ä b=c")));
        EXPECT_TRUE(state.setValue(QStringLiteral("zoom"), QStringLiteral("4")));
        // An equals sign is refused in a key, though a value may carry one.
        EXPECT_FALSE(state.setValue(QStringLiteral("a=b"), QStringLiteral("x")));
        EXPECT_FALSE(state.setValue(QStringLiteral("folder"), QStringLiteral("x\ny=z")));
    }
    StateFile again(path);
    EXPECT_EQ(again.value(QStringLiteral("folder.pictures")), QStringLiteral("/home/ä b=c"));
    EXPECT_EQ(again.value(QStringLiteral("zoom")), QStringLiteral("4"));
    // The refused value holding a newline stored nothing, so no line for y appears.
    EXPECT_TRUE(again.value(QStringLiteral("y")).isEmpty());
}

TEST(StateFile, AnUnwritableFolderGivesTheReason)
{
    StateFile state(QStringLiteral("/nonexistent-folder/") + StateFile::fileName());
    EXPECT_FALSE(state.setValue(QStringLiteral("zoom"), QStringLiteral("2")));
    EXPECT_FALSE(state.errorString().isEmpty());
}
