/*
 * Tests chooseFileToOpen and chooseFileToSave, which take filters as FileFilter lists of a name
 * and its patterns, along with how QtPrompter turns one filter into a Qt name filter and which
 * button its questions default to. ScriptedPrompter uses queued answers in order and records each
 * request, so the tests read back title, start directory, extension and filters per dialog kind.
 * An empty answer queue acts as a cancel. The question test drives a real QMessageBox by clicking
 * its default button from a timer.
 */
#include "base/filedialogs.h"
#include "ui/qtprompter.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(FileBoxes, PassTitlesFiltersAndExtensionOnlyToTheRightDialog)
{
    ScriptedPrompter p;
    p.answer(QStringLiteral("/tmp/a"));
    p.answer(QStringLiteral("/tmp/b.bmp"));
    // Two filters, so the save request shows that the whole list passes through unchanged and in
    // order.
    const QList<FileFilter> bitmaps{{"Windows Bitmap Logo (BMP)", {"*.bmp"}}, {"Logo (*.*)", {"*.*"}}};
    // The open box takes no extension, so its request keeps defaultExtension empty.
    EXPECT_EQ(chooseFileToOpen(p, {{"Logo (*.*)", {"*.*"}}}, "/start"), "/tmp/a");
    EXPECT_EQ(chooseFileToSave(p, bitmaps, "bmp", "/start"), "/tmp/b.bmp");

    ASSERT_EQ(p.prompts().size(), 2u);
    const auto &open = p.prompts()[0].request;
    EXPECT_EQ(p.prompts()[0].kind, ScriptedPrompter::Kind::Open);
    EXPECT_EQ(open.title, QStringLiteral("Öffnen"));
    EXPECT_EQ(open.initialDirectory, "/start");
    EXPECT_TRUE(open.defaultExtension.isEmpty());
    ASSERT_EQ(open.filters.size(), 1);
    EXPECT_EQ(open.filters[0].name, "Logo (*.*)");
    EXPECT_EQ(open.filters[0].patterns, QStringList{"*.*"});

    const auto &save = p.prompts()[1].request;
    EXPECT_EQ(p.prompts()[1].kind, ScriptedPrompter::Kind::Save);
    EXPECT_EQ(save.title, QStringLiteral("Speichern"));
    EXPECT_EQ(save.defaultExtension, "bmp");
    // Every filter, in the order given.
    EXPECT_EQ(save.filters, bitmaps);
}

TEST(FileBoxes, CancelAndOverlongPathsGiveEmptyString)
{
    ScriptedPrompter p;
    // Only the length of the chosen path matters here, not the filter.
    const QList<FileFilter> every{{"a", {"*.*"}}};
    EXPECT_EQ(chooseFileToOpen(p, {{"Logo (*.*)", {"*.*"}}}, "/"), QString());
    // Paths of 700 characters come back empty, while 699 characters are kept.
    p.answer(QString(700, u'x'));
    EXPECT_EQ(chooseFileToSave(p, every, "", "/"), QString());
    p.answer(QString(699, u'x'));
    EXPECT_EQ(chooseFileToOpen(p, every, "/").size(), 699);
}

TEST(QtPrompter, NameFiltersShowEveryFileForTheStarDotStarPattern)
{
    EXPECT_EQ(QtPrompter::qtNameFilter({"Logo (*.*)", {"*.*"}}), "Logo (*)");
    EXPECT_EQ(QtPrompter::qtNameFilter({"logo-lcd (RAW)", {"*.*"}}), "logo-lcd (RAW) (*)");
    EXPECT_EQ(QtPrompter::qtNameFilter({"Windows Bitmap Logo (BMP)", {"*.bmp"}}), "Windows Bitmap Logo (BMP) (*.bmp)");
    // Several patterns show as Qt lists them, also in a name that shows them.
    EXPECT_EQ(QtPrompter::qtNameFilter({"JPEG (*.jpg;*.jpeg)", {"*.jpg", "*.jpeg"}}), "JPEG (*.jpg *.jpeg)");
    // With no brackets in the name, the patterns are appended space-separated. This gives the same
    // text as the line above, whose bracketed ;-list is replaced.
    EXPECT_EQ(QtPrompter::qtNameFilter({"JPEG", {"*.jpg", "*.jpeg"}}), "JPEG (*.jpg *.jpeg)");
}

// Enter takes the default button: only the plain question may default to Yes.
TEST(QtPrompter, TheCautiousQuestionDefaultsToNo)
{
    struct Case { bool cautious; QMessageBox::StandardButton expected; };
    for (const Case c : {Case{false, QMessageBox::Yes}, Case{true, QMessageBox::No}}) {
        QtPrompter prompter;
        QMessageBox::StandardButton seen = QMessageBox::NoButton;
        // Queued before the blocking call below, this runs inside the box's event loop and presses
        // the default button, as Enter would.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = box->standardButton(box->defaultButton());
            // As if Enter was pressed.
            box->defaultButton()->click();
        });
        // Either call blocks until the timer's click closes the box.
        const bool yes = c.cautious ? prompter.questionDefaultNo("t", "q", PromptIcon::Question)
                                    : prompter.question("t", "q", PromptIcon::Question);
        EXPECT_EQ(seen, c.expected);
        // The result follows the clicked default button, so only a Yes default may answer true.
        EXPECT_EQ(yes, c.expected == QMessageBox::Yes);
    }
}
