// A transfer's progress and its end: Cancel, Escape and a close request.

#include "transfersfixture.h"

TEST_F(TransferFailures, ACloseRequestWaitsUntilTheTransferHasEnded)
{
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(silent.port(), 0);
    aimAt(QStringLiteral("127.0.0.1"), silent.port());
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.responseSeconds = 1;
    form->ftp()->setTimeouts(timeouts);

    bool closedDuring = true;
    QTimer::singleShot(300, form.get(), [&] {
        form->close();
        closedDuring = !form->isVisible();
    });
    click(12);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(takeMessages().empty()) << "the user asked to quit, not for a message";
    // Once the handler has returned, the window closes as asked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// Cancel works while the box says nothing at all, long before any size or
// byte is known: the transfer ends at once with the cancel's own message,
// not after the box's time to answer.
TEST_F(TransferFailures, CancelEndsATransferWhileTheBoxIsSilent)
{
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(silent.port(), 0);
    aimAt(QStringLiteral("127.0.0.1"), silent.port());
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.connectSeconds = 30;
    timeouts.responseSeconds = 30;
    form->ftp()->setTimeouts(timeouts);

    QElapsedTimer sinceCancel;
    QTimer::singleShot(500, form.get(), [&] {
        sinceCancel.start();
        cancelTransferButton(*form)->click();
    });
    click(12);
    ASSERT_TRUE(sinceCancel.isValid()) << "the transfer ended before the cancel";
    EXPECT_LT(sinceCancel.elapsed(), 1500) << "the cancel waited for the box";
    EXPECT_EQ(takeMessages(), one(10694, PromptIcon::Information));
    expectIdle("after the cancel");
}

// While the success message shows, the transfer is over: neither its
// figure nor Cancel stays beside the menus.
TEST_F(UploadChecks, TheSuccessMessageShowsNoProgressAndNoCancel)
{
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    lcdPage(*form)->logo() = patternLogo(3);
    for (const int command : {10, 13}) {
        SCOPED_TRACE(command);
        bool progressShown = true, cancelShown = true;
        prompts.whileMessageShows = [&](const ScriptedPrompter::Prompt &) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 300) // the progress timer runs as under a real message box
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            progressShown = transferProgress(*form)->isVisible();
            cancelShown = cancelTransferButton(*form)->isVisible();
        };
        click(command);
        prompts.whileMessageShows = nullptr;
        EXPECT_EQ(takeMessages().size(), 1u);
        EXPECT_FALSE(progressShown);
        EXPECT_FALSE(cancelShown);
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
}

// A 300 KB channel list over a line of 100 bytes a second.
class SlowTransfers : public TransfersTest
{
protected:
    void SetUp() override
    {
        TransfersTest::SetUp();
        // Only a cancel may end these transfers early.
        FtpClient::Timeouts timeouts;
        timeouts.responseSeconds = 30;
        timeouts.lowSpeedSeconds = 30;
        form->ftp()->setTimeouts(timeouts);
        bytesPerSecond = 100;
        serve();
        ASSERT_TRUE(putRemote(ConnectionField::PathSettings1, "services.xml", "old list"));
        ASSERT_TRUE(testfiles::write(path("services.xml"), QByteArray(300 * 1024, 'x')));
    }
    // Starts the upload of uploadServicesXml and runs during() once it has been
    // going for a second; gives the milliseconds from during() to its end.
    qint64 uploadWhile(const std::function<void()> &during)
    {
        QElapsedTimer clock;
        QTimer::singleShot(1000, form.get(), [&] {
            clock.start();
            during();
        });
        prompts.answer(path("services.xml"));
        click(17);
        return clock.isValid() ? clock.elapsed() : -1;
    }
    void expectBoxUnchanged()
    {
        EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::PathSettings1, "services.xml")), "old list");
        EXPECT_FALSE(QFileInfo::exists(remoteFile(ConnectionField::PathSettings1, ".services.xml.part")));
    }
};

// The window shows how far the transfer got; Cancel or Escape ends it at
// once and leaves the box's file as it was.
TEST_F(SlowTransfers, CancelOrEscapeEndsTheTransferAtOnce)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        bool shown = false;
        QString progress;
        const qint64 ended = uploadWhile([&] {
            shown = cancelTransferButton(*form)->isVisible();
            progress = transferProgress(*form)->text() + u'|' + transferProgress(*form)->toolTip();
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(command(*form, 1), &key);
            } else {
                cancelTransferButton(*form)->click();
            }
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(progress.contains(QLatin1String("307200"))) << qPrintable(progress);
        EXPECT_GE(ended, 0);
        EXPECT_LT(ended, 1500) << "the transfer went on after the cancel";
        // A cancel is no error: it says that the box's file stays.
        EXPECT_EQ(takeMessages(), one(10694, PromptIcon::Information));
        EXPECT_TRUE(reasons.isEmpty());
        expectBoxUnchanged();
        expectIdle("after the cancel");
        EXPECT_FALSE(cancelTransferButton(*form)->isVisible());
    }
}

// A close request cancels the transfer; the window closes when it has
// ended, without a message: the user asked to quit.
TEST_F(SlowTransfers, ClosingCancelsTheTransferAndClosesWithoutAMessage)
{
    const qint64 ended = uploadWhile([&] { form->close(); });
    EXPECT_TRUE(form->isVisible());
    EXPECT_GE(ended, 0);
    EXPECT_LT(ended, 1500) << "the transfer went on after the close request";
    EXPECT_TRUE(takeMessages().empty());
    expectBoxUnchanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// While busy, the menus and the tab strip take clicks; the rest of the
// window does not.
TEST_F(SlowTransfers, MenusAndTabStripTakeInputWhileBusy)
{
    bool menuOpened = false;
    bool tabSeen = false;
    bool pageSeen = true;
    uploadWhile([&] {
        const auto clickOn = [](QWidget *widget, QPoint at) {
            QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &press);
            QCoreApplication::sendEvent(widget, &release);
        };
        // The tab strip and a page are watched for what reaches them.
        struct Watch : QObject
        {
            bool *seen;
            explicit Watch(bool *s) : seen(s) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseButtonPress)
                    *seen = true;
                return false;
            }
        };
        pageSeen = false;
        Watch tabWatch(&tabSeen), pageWatch(&pageSeen);
        tabStrip(*form)->installEventFilter(&tabWatch);
        lcdPage(*form)->installEventFilter(&pageWatch);
        clickOn(tabStrip(*form), QPoint(5, 5));
        clickOn(lcdPage(*form), QPoint(5, 5));
        tabStrip(*form)->removeEventFilter(&tabWatch);
        lcdPage(*form)->removeEventFilter(&pageWatch);
        QMenuBar *bar = form->menuBar();
        QAction *first = bar->actions().value(0);
        clickOn(bar, bar->actionGeometry(first).center());
        menuOpened = first->menu() && first->menu()->isVisible();
        if (first->menu())
            first->menu()->hide();
        cancelTransferButton(*form)->click();
    });
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(tabSeen);
    EXPECT_FALSE(pageSeen);
    takeMessages();
}

// The progress beside the menus leaves every menu in its place: none under
// it, none pushed into the bar's overflow button, in each language.
TEST_F(SlowTransfers, TheProgressLeavesEveryMenuInPlace)
{
    for (const char *language : {"Sprache_Deutsch", "Sprache_English", "Sprache_Polski"}) {
        SCOPED_TRACE(language);
        menuAction(*form, language)->trigger();
        QStringList covered;
        QString progress;
        QString cut;
        uploadWhile([&] {
            QMenuBar *bar = form->menuBar();
            const QRect corner = bar->cornerWidget()->geometry();
            for (QAction *action : bar->actions()) {
                const QRect place = bar->actionGeometry(action);
                if (place.isEmpty() || place.right() >= corner.left())
                    covered << action->text();
            }
            progress = transferProgress(*form)->text();
            // The figure is read whole: the label holds all of its text, and
            // the label and Cancel lie within the bar.
            const QLabel *label = transferProgress(*form);
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (label->contentsRect().width() < needed)
                cut = QStringLiteral("%1 of %2 pixels shown").arg(label->contentsRect().width()).arg(needed);
            const QRect barRect = bar->rect();
            for (const QWidget *w : {static_cast<const QWidget *>(label), static_cast<const QWidget *>(cancelTransferButton(*form))})
                if (!barRect.contains(QRect(w->mapTo(bar, QPoint(0, 0)), w->size())))
                    cut += QStringLiteral(" %1 outside the bar").arg(w->objectName());
            cancelTransferButton(*form)->click();
        });
        EXPECT_TRUE(covered.isEmpty()) << qPrintable(covered.join(u' ') + QStringLiteral(" beside ") + progress);
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(progress + QStringLiteral(": ") + cut);
        EXPECT_TRUE(progress.contains(QLatin1String("%"))) << qPrintable(progress);
        takeMessages();
    }
}
