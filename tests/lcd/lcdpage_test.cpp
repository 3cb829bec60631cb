/*
 * Tests the LCD page's widgets through a fixture that builds an LcdPage on fake services. The
 * tests cover mouse handling on the logo picture, the pen width surviving logo tools, the save
 * dialogs and their failures, and where the option labels sit in each language. Each test drives
 * the page through its public widgets and methods. It then reads the result back from the logo's
 * pixels and raw bytes, from the files in the fake services' folder, or from the prompts and
 * messages the fake recorded.
 */
#include "lcd/lcdpage.h"
#include "lcd/lcdpicture.h"
#include "support/fakeservices.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LcdPageTest : public ::testing::Test
{
protected:
    // Logo pixel (x, y) in logoPicture's coordinates (inside its 2-pixel border).
    QPoint at(int x, int y) const { return QPoint(x + 2, y + 2); }

    FakeServices services;
    // Declared after services, because members are initialised in declaration order and the page
    // needs services' transfers and services itself at construction.
    LcdPage page{services.transfers(), services};
};

} // namespace

TEST_F(LcdPageTest, AnyButtonPressDrawsButOnlyTheLeftButtonAloneDragsADot)
{
    page.logo().fill(true);
    page.colourOption(1)->click();   // white pen
    QWidget *picture = page.logoPicture();

    QTest::mousePress(picture, Qt::RightButton, {}, at(10, 10));
    EXPECT_FALSE(page.logo().isBlack(10, 10));

    // A move that holds only the right button leaves (20, 20) black, so a right press paints but a
    // right drag does not.
    QMouseEvent rightDrag(QEvent::MouseMove, at(20, 20), picture->mapToGlobal(at(20, 20)), Qt::NoButton,
                          Qt::RightButton, {});
    QApplication::sendEvent(picture, &rightDrag);
    EXPECT_TRUE(page.logo().isBlack(20, 20));

    // Left and right held together do not drag either; only a move with the left button alone
    // paints the pixel under it.
    QMouseEvent bothDrag(QEvent::MouseMove, at(21, 20), picture->mapToGlobal(at(21, 20)), Qt::NoButton,
                         Qt::LeftButton | Qt::RightButton, {});
    QApplication::sendEvent(picture, &bothDrag);
    EXPECT_TRUE(page.logo().isBlack(21, 20));

    QMouseEvent leftDrag(QEvent::MouseMove, at(22, 20), picture->mapToGlobal(at(22, 20)), Qt::NoButton,
                         Qt::LeftButton, {});
    QApplication::sendEvent(picture, &leftDrag);
    EXPECT_FALSE(page.logo().isBlack(22, 20));
}

TEST_F(LcdPageTest, BoldPenStaysBoldAcrossInvertAndMirror)
{
    page.penWidthOption(1)->click();
    EXPECT_EQ(page.penWidth(), 3);
    page.invertLogo();   // invert: every pixel one for one
    page.invertLogo();
    page.mirrorLogoTopBottom();
    // 7680 bytes are the 120 by 64 pixels at one byte each; all 0xFF means the two inverts
    // cancelled each other and the mirror of an all-white logo stays all white.
    EXPECT_EQ(page.logo().toRaw(), QByteArray(7680, char(0xFF)));

    QTest::mousePress(page.logoPicture(), Qt::LeftButton, {}, at(50, 30));
    // Pen option 1 gives width 3, whose dot is the pixel and its four neighbours: five zero bytes.
    // The thin pen then adds exactly one.
    EXPECT_EQ(page.logo().toRaw().count(char(0)), 5);
    page.penWidthOption(0)->click();
    QTest::mousePress(page.logoPicture(), Qt::LeftButton, {}, at(10, 10));
    EXPECT_EQ(page.logo().toRaw().count(char(0)), 6);
}

TEST_F(LcdPageTest, SaveButtonsUseTheirDialogsAndCancelDoesNothing)
{
    // No answer is queued, so this dialog is cancelled and writes nothing, yet it still counts as
    // the first of the three recorded prompts.
    page.saveLogoAsRaw();   // cancelled
    const QString raw = services.dir.filePath("logo-lcd");
    const QString bmp = services.dir.filePath("logo.bmp");
    services.prompts.answer(raw);
    page.saveLogoAsRaw();
    services.prompts.answer(bmp);
    page.saveLogoAsBitmap();

    const auto &prompts = services.prompts.prompts();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[1].request.filters.value(0), (FileFilter{"logo-lcd (RAW)", {"*.*"}}));
    EXPECT_TRUE(prompts[1].request.defaultExtension.isEmpty());
    EXPECT_EQ(prompts[1].request.proposedName, "logo-lcd");
    EXPECT_EQ(prompts[2].request.filters.value(0),
              (FileFilter{"Windows Bitmap Logo (BMP)", {"*.bmp"}}));
    EXPECT_EQ(prompts[2].request.defaultExtension, "bmp");
    EXPECT_EQ(prompts[2].request.proposedName, "logo-lcd.bmp");
    EXPECT_EQ(prompts[2].request.initialDirectory, services.dir.path());
    EXPECT_EQ(QFileInfo(raw).size(), 7680);
    EXPECT_EQ(QImage(bmp).size(), QSize(120, 64));
}

TEST_F(LcdPageTest, AFailedSaveSaysWhyAndLeavesNothing)
{
    // The chosen folder has gone by the time the logo is written.
    const QString gone = services.dir.filePath(QStringLiteral("gone/logo"));
    // Each of command buttons 4 and 5 is answered with a path inside a folder that does not exist,
    // so writing must fail.
    for (int command : {4, 5}) {
        SCOPED_TRACE(command);
        services.prompts.clear();
        services.prompts.answer(gone);
        page.command(command)->click();
        ASSERT_EQ(services.prompts.messages().size(), 1);
        const QString message = services.prompts.messages().at(0);
        // Only the catalogue text's part before its first % is fixed wording, so the message is
        // matched on that lead-in and, separately, on the path it must name.
        EXPECT_TRUE(message.startsWith(services.catalogueText(10500).section(u'%', 0, 0))) << message.toStdString();
        EXPECT_TRUE(message.contains(gone)) << message.toStdString();
        EXPECT_EQ(services.prompts.prompts().back().icon, PromptIcon::Error);
        EXPECT_FALSE(QFileInfo::exists(gone));
    }
}

// Each option's word stands clear of the next option in every language
// ("schwarz" ran into the button of "weiss") and stays inside its frame.
TEST_F(LcdPageTest, OptionWordsDoNotRunIntoTheNextOption)
{
    for (const int language : {0, 1000, 2000}) {
        SCOPED_TRACE(language);
        services.language = language;
        page.applyTexts();
        struct Row { QRadioButton *second; int first; int secondWord; };
        // For each row, label 4 or 6 stands before the second option and label 5 or 7 after it.
        // Each label must be wide enough for its text and must end left of what follows, and the
        // last label must end inside its parent.
        for (const Row &row : {Row{page.penWidthOption(1), 4, 5}, Row{page.colourOption(1), 6, 7}}) {
            const QLabel *word = page.label(row.first);
            const QLabel *last = page.label(row.secondWord);
            EXPECT_GE(word->width(), word->fontMetrics().horizontalAdvance(word->text()));
            EXPECT_LT(word->geometry().right(), row.second->x()) << word->text().toStdString();
            EXPECT_LT(row.second->geometry().right(), last->x());
            EXPECT_GE(last->width(), last->fontMetrics().horizontalAdvance(last->text()));
            EXPECT_LE(last->geometry().right(), last->parentWidget()->width()) << last->text().toStdString();
        }
    }
}
