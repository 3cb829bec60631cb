/*
 * Tests the transfer entry points against a fake shell. TransferShell can leave out the in-memory
 * settings store or the FTP client, and it records the status line at the moment controls are
 * unlocked. The first test runs the three early-exit paths: no settings, incomplete settings and
 * no client. Each must give one error prompt, skip the file step and pair one lock with one
 * unlock. The other tests check that Transfer_call turns an error raised by the client into a
 * failed call, and that the boot logo transfers clear their status text before unlocking.
 */
#include "transfer/cftp.h"
#include "transfer/connectionsettings.h"
#include "transfer/logotransfers.h"
#include "transfer/transferframe.h"

#include "support/fakeshell.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class Fields : public ConnectionSettings
{
public:
    // A field that was never set reads as an empty string, so a Fields left unfilled gives the
    // incomplete-settings case.
    QString field(ConnectionField which) const override { return m_values.count(which) ? m_values.at(which) : QString(); }
    void setField(ConnectionField which, const QString &value) override { m_values[which] = value; }

private:
    std::map<ConnectionField, QString> m_values;
};

// A shell with the settings dialog's fields and, optionally, an FTP client.
class TransferShell : public FakeShell
{
public:
    cFTP *ftp() const override { return client; }
    ConnectionSettings *connectionFields() override { return hasFields ? &fields : nullptr; }
    void Controls_unlock() override
    {
        // Saves the last status text before the base unlock runs, so a test can see what the
        // status line showed when controls were released; "(none)" means no status was ever set.
        statusAtUnlock = statusTexts.isEmpty() ? QStringLiteral("(none)") : statusTexts.last();
        FakeShell::Controls_unlock();
    }

    cFTP *client = nullptr;
    Fields fields;
    bool hasFields = true;
    QString statusAtUnlock;
};

void fill(Fields &fields)
{
    // Fills address, user, password and path, which lets the "no FTP client" case get past the
    // settings check.
    fields.setIP(QStringLiteral("127.0.0.1"));
    fields.setUserID(QStringLiteral("root"));
    fields.setPW(QStringLiteral("pw"));
    fields.setPath(QStringLiteral("/boot/"));
}

} // namespace

TEST(TransferFrame, EndsTheBusyStateOnEveryPathWithoutAClientOrSettings)
{
    // text is the Text_load number of the single message each case expects.
    struct Case { const char *what; bool hasFields; bool complete; int text; };
    const Case cases[] = {
        {"no settings", false, false, 10059},
        {"incomplete settings", true, false, 10059},
        {"no FTP client", true, true, 10060},
    };
    for (const Case &c : cases) {
        TransferShell shell;
        shell.hasFields = c.hasFields;
        if (c.complete)
            fill(shell.fields);
        bool fileStepRan = false;
        TransferSteps steps;
        steps.fileStep = [&](const QString &) { fileStepRan = true; };
        Transfer_run(shell, steps);
        EXPECT_EQ(shell.prompts.messages(), QStringList{shell.Text_load(c.text)}) << c.what;
        EXPECT_EQ(shell.prompts.prompts().back().icon, PromptIcon::Error) << c.what;
        EXPECT_FALSE(fileStepRan) << c.what;
        // One lock and one unlock on every path; an early return that skipped the unlock would
        // leave unlocks at 0.
        EXPECT_EQ(shell.locks, 1) << c.what;
        EXPECT_EQ(shell.unlocks, 1) << c.what;
    }
}

TEST(TransferFrame, AnErrorRaisedOffTheWindowThreadIsAFailedCall)
{
    cFTP ftp;
    // Without a connection the client raises 2005 on the worker thread.
    EXPECT_FALSE(Transfer_call([&] { return ftp.GetFile(QStringLiteral("a"), QStringLiteral("b"), 2); }));
    // A callable that returns true passes through as success.
    EXPECT_TRUE(Transfer_call([] { return true; }));
}

TEST(TransferFrame, TheBootLogoStatusLineIsClearedBeforeTheUnlock)
{
    TransferShell shell; // settings incomplete: the shortest path
    BootLogoPreview preview{[] {}, [](const QString &) {}, [] { return QString(); }};
    FB_download(shell, preview);
    // The download text is shown and then replaced by an empty one; an empty statusAtUnlock proves
    // the clearing came before the unlock.
    EXPECT_EQ(shell.statusTexts, (QStringList{shell.Text_load(10084), QString()}));
    EXPECT_EQ(shell.statusAtUnlock, QString());
    FB_upload(shell, preview);
    // mid(2) skips the two entries left by the download.
    EXPECT_EQ(shell.statusTexts.mid(2), (QStringList{shell.Text_load(10086), QString()}));
}
