/*
 * Tests the file-box helpers that take filters as NUL-separated strings, the Qt prompter's name
 * filters, and the default button of its yes/no questions. A ScriptedPrompter stands in for the
 * dialogs: answers queued with answer() are used in order, and each request is recorded in
 * prompts() so the tests can read back its kind, title, filters and extension. The question test
 * runs a real QMessageBox and presses its default button from a zero-delay timer.
 */
#include "base/fileboxes.h"
#include "ui/qtprompter.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// A single NUL character. Filter strings end each name and each pattern with one and close the
// list with one more.
const QChar Nul(0);
}

TEST(FilterConvert, Cases)
{
    struct Case { QString in; QString out; };
    // Every bar becomes a NUL and one NUL is appended, so "a|b|" gives a, NUL, b, NUL, NUL. Input
    // already holding NULs only gains the last one, and an empty string becomes a single NUL.
    const Case cases[] = {
        {"Logo (*.*)|*.*", QString("Logo (*.*)") + Nul + "*.*" + Nul},
        {"a|b|c|d", QString("a") + Nul + "b" + Nul + "c" + Nul + "d" + Nul},
        {"no bars", QString("no bars") + Nul},
        {"a|b|", QString("a") + Nul + "b" + Nul + Nul},
        {QString("a") + Nul + "b" + Nul + Nul, QString("a") + Nul + "b" + Nul + Nul + Nul},
        {"", QString(Nul)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Filter_convert(c.in), c.out) << c.in.toStdString();
}

TEST(FileBoxes, PassTitlesFiltersAndExtensionOnlyToTheRightDialog)
{
    ScriptedPrompter p;
    p.answer(QStringLiteral("/tmp/a"));
    p.answer(QStringLiteral("/tmp/b.bmp"));
    // Name, pattern, then the closing double NUL, the form FileBox_save takes.
    const QString nulFilter = QString("Windows Bitmap Logo (BMP)") + Nul + "*.bmp" + Nul + Nul;
    EXPECT_EQ(FileBox_open(p, QString("Logo (*.*)") + Nul + "*.*" + Nul + Nul, "/start"), "/tmp/a");
    EXPECT_EQ(FileBox_save(p, nulFilter, "bmp", "/start"), "/tmp/b.bmp");

    ASSERT_EQ(p.prompts().size(), 2u);
    const auto &open = p.prompts()[0].request;
    EXPECT_EQ(p.prompts()[0].kind, ScriptedPrompter::Kind::Open);
    EXPECT_EQ(open.title, QStringLiteral("Öffnen"));
    EXPECT_EQ(open.initialDirectory, "/start");
    EXPECT_TRUE(open.defaultExtension.isEmpty());
    // The closing NUL adds no empty filter, so exactly one pair comes through.
    ASSERT_EQ(open.filters.size(), 1);
    EXPECT_EQ(open.filters[0].first, "Logo (*.*)");
    EXPECT_EQ(open.filters[0].second, "*.*");

    const auto &save = p.prompts()[1].request;
    EXPECT_EQ(p.prompts()[1].kind, ScriptedPrompter::Kind::Save);
    EXPECT_EQ(save.title, QStringLiteral("Speichern"));
    EXPECT_EQ(save.defaultExtension, "bmp");
    // value(0) gives an empty pair instead of failing when no filter came through.
    EXPECT_EQ(save.filters.value(0).second, "*.bmp");
}

TEST(FileBoxes, CancelAndOverlongPathsGiveEmptyString)
{
    ScriptedPrompter p;
    // Nothing is queued, so the prompter cancels, and a cancel comes back as an empty string.
    EXPECT_EQ(FileBox_open(p, "Logo (*.*)|*.*", "/"), QString());
    // A 700-character path is dropped as too long, while 699 characters still pass.
    p.answer(QString(700, u'x'));
    EXPECT_EQ(FileBox_save(p, "a|*.*", "", "/"), QString());
    p.answer(QString(699, u'x'));
    EXPECT_EQ(FileBox_open(p, "a|*.*", "/").size(), 699);
}

TEST(QtPrompter, NameFiltersShowEveryFileForTheStarDotStarPattern)
{
    // A name already ending in (*.*) has it replaced by (*). Other names get the pattern appended
    // in brackets, with *.* shown as *.
    EXPECT_EQ(QtPrompter::qtNameFilter("Logo (*.*)", "*.*"), "Logo (*)");
    EXPECT_EQ(QtPrompter::qtNameFilter("logo-lcd (RAW)", "*.*"), "logo-lcd (RAW) (*)");
    EXPECT_EQ(QtPrompter::qtNameFilter("Windows Bitmap Logo (BMP)", "*.bmp"), "Windows Bitmap Logo (BMP) (*.bmp)");
}

// Enter takes the default button: only the plain question may default to Yes.
TEST(QtPrompter, TheCautiousQuestionDefaultsToNo)
{
    struct Case { bool cautious; QMessageBox::StandardButton expected; };
    for (const Case c : {Case{false, QMessageBox::Yes}, Case{true, QMessageBox::No}}) {
        QtPrompter prompter;
        QMessageBox::StandardButton seen = QMessageBox::NoButton;
        // The zero-delay timer fires only once the box's own event loop runs, so by then the box
        // is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Records which button Enter would take, then clicks it, which closes the box and ends
            // the blocking call below.
            seen = box->standardButton(box->defaultButton());
            // As if Enter was pressed.
            box->defaultButton()->click();
        });
        const bool yes = c.cautious ? prompter.questionDefaultNo("t", "q", PromptIcon::Question)
                                    : prompter.question("t", "q", PromptIcon::Question);
        EXPECT_EQ(seen, c.expected);
        // The question returns true only when the default button was Yes.
        EXPECT_EQ(yes, c.expected == QMessageBox::Yes);
    }
}
