// The boot-logo page's own buttons with the window's services faked: the
// save button's file names, refusals and failures.
#include "bootlogo/bootlogopage.h"
#include "support/fakeservices.h"
#include "support/testfiles.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(BootLogoPage, SaveCopiesOnlyToNamesEndingInM1v)
{
    struct Case
    {
        const char *name;
        const char *target;   // "" cancels
        bool written;
        const char *saved = nullptr;   // where, when not the target itself
    };
    const Case cases[] = {
        {"lower case", "logo.m1v", true},    {"upper case", "LOGO.M1V", true}, {"no dot", "logom1v", true},
        {"other ending", "logo.mpg", false}, {"no ending", "logo", false, "logo.m1v"}, {"cancelled", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices shell;
        BootLogoPage page(shell.transfers(), shell.bootLogo());
        const QString source = shell.workFile("fbtemp.tmp");
        ASSERT_TRUE(testfiles::write(source, "the logo"));
        page.showInPreview(source);
        shell.setStatusText("before");
        const QString target = QByteArray(c.target).isEmpty() ? QString() : shell.dir.filePath(c.target);
        shell.prompts.answer(target);

        page.command(14)->click();

        ASSERT_GE(shell.prompts.prompts().size(), 1u);
        const auto &request = shell.prompts.prompts()[0].request;
        EXPECT_EQ(request.filters.value(0), (FileFilter{"logo-fb (M1V)", {"*.m1v"}}));
        EXPECT_EQ(request.defaultExtension, "m1v");
        EXPECT_EQ(request.proposedName, "logo-fb.m1v");
        EXPECT_EQ(request.initialDirectory, shell.programDir());
        if (!target.isEmpty()) {
            EXPECT_EQ(QFile::exists(target), c.written);
        }
        if (c.written) {
            EXPECT_EQ(testfiles::read(target), "the logo");
        }
        // Never silently nothing: the ending is added, or the refusal said.
        if (c.saved) {
            EXPECT_EQ(testfiles::read(shell.dir.filePath(c.saved)), "the logo");
        }
        if (QByteArray(c.name) == "other ending") {
            EXPECT_EQ(shell.prompts.messages(), QStringList{shell.catalogueText(10645).replace("%1", target)});
        }
        EXPECT_EQ(page.currentLogo(), source);
        EXPECT_EQ(shell.locks, 1);
        EXPECT_FALSE(shell.locked);
        // Cancelled or refused: the status line stays; otherwise it ends empty.
        EXPECT_EQ(shell.statusTexts.last(), target.isEmpty() || QByteArray(c.name) == "other ending" ? "before" : "");
    }
}

TEST(BootLogoPage, SaveWithEmptyPreviewOrOntoItselfOrFailing)
{
    FakeServices shell;
    BootLogoPage page(shell.transfers(), shell.bootLogo());
    page.command(14)->click();
    EXPECT_TRUE(shell.prompts.prompts().empty());
    EXPECT_EQ(shell.locks, 0);

    const QString own = shell.dir.filePath("mine.m1v");
    ASSERT_TRUE(testfiles::write(own, "own stream"));
    page.showInPreview(own);
    shell.prompts.answer(own);
    page.command(14)->click();
    EXPECT_EQ(testfiles::read(own), "own stream");
    EXPECT_EQ(page.currentLogo(), own);

    // Into a folder that is not there: the reason is told, nothing is left
    // at the target, and the preview shows the source again.
    const QString target = shell.dir.filePath("gone/logo.m1v");
    shell.prompts.clear();
    shell.prompts.answer(target);
    page.command(14)->click();
    ASSERT_EQ(shell.prompts.messages().size(), 1);
    const QString message = shell.prompts.messages()[0];
    EXPECT_TRUE(message.startsWith(shell.catalogueText(10522).arg(target, QString())));
    EXPECT_GT(message.size(), shell.catalogueText(10522).arg(target, QString()).size());
    // The system's reason in the message's own language.
    EXPECT_TRUE(message.contains(shell.catalogueText(10649))) << message.toStdString();
    EXPECT_EQ(shell.prompts.prompts().back().icon, PromptIcon::Error);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(page.currentLogo(), own);
    EXPECT_FALSE(shell.locked);
}
