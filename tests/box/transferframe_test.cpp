/*
 * Exercises the transfer frame's entry points (runTransfer, callFtp, the boot-logo download and
 * upload, the channel-list transfer) against fake shells, not a live box. TransferShell decides
 * whether settings fields and an FTP client exist and records the status line at the moment of
 * unlock. PointerShell pushes a wait cursor on lock and pops it on unlock, while its
 * PointerPrompter records the override cursor each message or file dialog sees. Each test builds a
 * shell, runs one entry point, then inspects the prompts shown, the status texts, the pointer
 * shapes and the lock and unlock counts.
 */
#include "base/connectionsettings.h"
#include "box/curlftpclient.h"
#include "box/channellisttransfers.h"
#include "box/logotransfers.h"
#include "box/transferframe.h"

#include "support/fakeservices.h"

#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <map>

namespace {

using Fields = ConnectionSettings;

// A shell with the settings dialog's fields and, optionally, an FTP client.
class TransferShell : public FakeServices
{
public:
    // Null unless a test sets client, which none of these tests do, so any path that needs a
    // connection stops at the missing client.
    FtpClient *ftp() const override { return client; }
    // Returning null while hasFields is false stands for a shell without a settings dialog, the
    // first case of the busy-state test.
    ConnectionSettings *connectionFields() override { return hasFields ? &fields : nullptr; }
    void unlockControls() override
    {
        // Taken before the base unlock so it shows what the status line held while the controls
        // were still locked; "(none)" marks that no status text was ever set.
        statusAtUnlock = statusTexts.isEmpty() ? QStringLiteral("(none)") : statusTexts.last();
        FakeServices::unlockControls();
    }

    FtpClient *client = nullptr;
    Fields fields;
    bool hasFields = true;
    QString statusAtUnlock;
};

// Notes the pointer each prompt is shown with.
class PointerPrompter : public ScriptedPrompter
{
public:
    // Only message and openFile note the pointer, so questions add no entry to shapes.
    void message(const QString &title, const QString &text, PromptIcon icon) override
    {
        note();
        ScriptedPrompter::message(title, text, icon);
    }
    QString openFile(const FileDialogRequest &request) override
    {
        note();
        return ScriptedPrompter::openFile(request);
    }

    // One entry per noted prompt, in the order shown, holding the Qt::CursorShape value of the
    // override cursor at that moment.
    QList<int> shapes; // -1: no pointer of the program's own

private:
    void note()
    {
        // overrideCursor gives the top of the application's override stack, or null when nothing
        // is pushed.
        const QCursor *cursor = QGuiApplication::overrideCursor();
        shapes << (cursor ? int(cursor->shape()) : -1);
    }
};

// With the main window's busy pointer.
class PointerShell : public TransferShell
{
public:
    PointerShell() { showNormalPointerDuringPrompts(); }
    Prompter &prompter() override { return pointerPrompts; }
    // The wait cursor is pushed after the base lock and popped before the base unlock, so each
    // lock and unlock pair leaves the override stack as it found it; the pointer test relies on
    // this to find no override cursor at the end.
    void lockControls() override
    {
        TransferShell::lockControls();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void unlockControls() override
    {
        QGuiApplication::restoreOverrideCursor();
        TransferShell::unlockControls();
    }

    PointerPrompter pointerPrompts;
};

// Complete settings for a box on the local host, with a path that ends in a slash.
void fill(Fields &fields)
{
    fields.setIP(QStringLiteral("127.0.0.1"));
    fields.setUserID(QStringLiteral("root"));
    fields.setPW(QStringLiteral("pw"));
    fields.setPath(QStringLiteral("/boot/"));
}

} // namespace

TEST(TransferFrame, EndsTheBusyStateOnEveryPathWithoutAClientOrSettings)
{
    // Each case carries the catalogue id of the one error message it expects.
    struct Case { const char *what; bool hasFields; bool complete; int text; };
    const Case cases[] = {
        {"no settings", false, false, 10059},
        {"incomplete settings", true, false, 10059},
        {"no FTP client", true, true, 10060},
    };
    for (const Case &c : cases) {
        TransferShell shell;
        shell.hasFields = c.hasFields;
        // The second case keeps default-constructed fields, which count as incomplete.
        if (c.complete)
            fill(shell.fields);
        bool fileStepRan = false;
        TransferSteps steps;
        steps.fileStep = [&](const QString &) { fileStepRan = true; };
        // Only fileStep is set, and it must not run on any of these paths.
        runTransfer(shell.transfers(), steps);
        EXPECT_EQ(shell.prompts.messages(), QStringList{shell.catalogueText(c.text)}) << c.what;
        EXPECT_EQ(shell.prompts.prompts().back().icon, PromptIcon::Error) << c.what;
        EXPECT_FALSE(fileStepRan) << c.what;
        // Exactly one lock and one unlock shows that every early exit still ends the busy state.
        EXPECT_EQ(shell.locks, 1) << c.what;
        EXPECT_EQ(shell.unlocks, 1) << c.what;
    }
}

TEST(TransferFrame, AnErrorRaisedOffTheWindowThreadIsAFailedCall)
{
    CurlFtpClient ftp;
    // Without a connection the client raises 2005 on the worker thread.
    EXPECT_FALSE(callFtp([&] { return ftp.getFile(QStringLiteral("a"), QStringLiteral("b")); }));
    // A callable that succeeds passes its true through unchanged.
    EXPECT_TRUE(callFtp([] { return true; }));
}

TEST(TransferFrame, TheBootLogoStatusLineIsClearedBeforeTheUnlock)
{
    TransferShell shell; // settings incomplete: the shortest path
    BootLogoPreview preview{[] {}, [](const QString &) {}, [] { return QString(); }};
    downloadBootLogo(shell.transfers(), preview);
    // The download sets one status text and then clears it; an empty statusAtUnlock shows that the
    // clearing came before the unlock.
    EXPECT_EQ(shell.statusTexts, (QStringList{shell.catalogueText(10084), QString()}));
    EXPECT_EQ(shell.statusAtUnlock, QString());
    uploadBootLogo(shell.transfers(), preview);
    // mid(2) skips the two entries the download left.
    EXPECT_EQ(shell.statusTexts.mid(2), (QStringList{shell.catalogueText(10086), QString()}));
}

TEST(TransferFrame, DialogsInTheMiddleOfATransferShowTheNormalPointer)
{
    PointerShell shell;
    fill(shell.fields);
    shell.fields.setPathSettings1(QStringLiteral("/zapit/"));
    // Queues the file name that the open-file dialog returns.
    shell.pointerPrompts.answer(QStringLiteral("/tmp/services.xml"));
    transferChannelList(shell.transfers(), 17); // asks for the file, then fails to connect: no client
    ASSERT_EQ(shell.pointerPrompts.prompts().size(), 2u);
    EXPECT_EQ(shell.pointerPrompts.messages(), QStringList{shell.catalogueText(10060)});
    // Both prompts see the arrow although lockControls pushed the wait cursor.
    EXPECT_EQ(shell.pointerPrompts.shapes, (QList<int>{Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Enter on the question about a logo the box may not show must not send it.
TEST(TransferFrame, TheBoxReadyQuestionDefaultsToNo)
{
    // The file's bytes are no MPEG stream, which is what leads the upload to ask its question.
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("not-a-logo.m2v"));
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not an MPEG stream") > 0);
    file.close();
    TransferShell shell;
    fill(shell.fields);
    BootLogoPreview preview{[] {}, [](const QString &) {}, [&] { return logo; }};
    uploadBootLogo(shell.transfers(), preview); // answered No: nothing sent
    ASSERT_EQ(shell.prompts.prompts().size(), 1u);
    EXPECT_EQ(shell.prompts.prompts()[0].kind, ScriptedPrompter::Kind::Question);
    // With defaultNo set, Enter on the question picks No.
    EXPECT_TRUE(shell.prompts.prompts()[0].defaultNo);
}
