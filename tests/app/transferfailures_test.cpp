// Transfers that fail: incomplete settings, a refused login, missing
// folders, a silent box, files too large or not writable.

#include "transfersfixture.h"

TEST_F(TransferFailures, IncompleteSettingsContactNothing)
{
    for (int command : AllButtons) {
        for (ConnectionField field : {ConnectionField::IP, ConnectionField::UserID, ConnectionField::PW,
                                      directoryOf(command)}) {
            SCOPED_TRACE(QStringLiteral("Command%1, field %2").arg(command).arg(int(field)).toStdString());
            const QString kept = settings().field(field);
            settings().setField(field, QString());
            click(command);
            // Not even the open dialog of an upload.
            EXPECT_EQ(takeMessages(), one(10059, PromptIcon::Error));
            EXPECT_TRUE(prompts.prompts().empty());
            settings().setField(field, kept);
            expectIdle(QStringLiteral("Command%1").arg(command));
        }
    }
    EXPECT_EQ(server->connections(), 0);
    expectLocalStateKept();
}

TEST_F(TransferFailures, ARefusedLoginChangesNothing)
{
    settings().setPW(QStringLiteral("wrong"));
    // The folder gains its "/" only on an open connection.
    settings().setPath(QStringLiteral("/var/tuxbox/boot"));
    for (int command : AllButtons) {
        SCOPED_TRACE(command);
        clickAnswering(command);
        EXPECT_EQ(takeMessages(), one(10060, PromptIcon::Error));
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    EXPECT_EQ(server->connections(), 16);
    EXPECT_TRUE(server->log().filter(QRegularExpression(QStringLiteral("^(RETR|STOR)"))).isEmpty());
    EXPECT_EQ(settings().Path(), QStringLiteral("/var/tuxbox/boot"));
    expectLocalStateKept();
}

TEST_F(TransferFailures, AFailedFileStepShowsTheButtonsOwnText)
{
    // Folders the box does not have: every download and upload fails.
    for (const auto &f : Folders)
        settings().setField(f.field, QStringLiteral("/missing/"));
    for (int command : AllButtons) {
        SCOPED_TRACE(command);
        clickAnswering(command);
        // A download that failed shows no save dialog.
        EXPECT_EQ(prompts.prompts().size(), asksForASource(command) ? 2u : 1u);
        EXPECT_EQ(takeMessages(), one(failureTextOf(command), PromptIcon::Error));
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ABoxThatNeverAnswersIsGivenUpInTime)
{
    const QString host = geteuid() == 0 ? FtpServer::freshLoopbackAddress() : QStringLiteral("127.0.0.1");
    const LoopbackListener silent(LoopbackListener::Behaviour::HoldSilent, host, geteuid() == 0 ? 21 : 0);
    ASSERT_NE(silent.port(), 0);
    aimAt(host, silent.port());

    // The window keeps running its event loop while the client waits, with
    // everything locked and the busy pointer.
    // The menus stay open to the user but must not act on the fields, the
    // pages or the language under a running transfer.
    struct Seen { bool ran = false, busy = false, locked = false, waitCursor = false, menusActed = false; } seen;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        seen.ran = true;
        seen.busy = form->isBusy();
        seen.locked = !command(*form, 9)->isEnabled() && !command(*form, 26)->isEnabled()
            && !bootLogoPage(*form)->mediaPlayer()->isEnabled();
        seen.waitCursor = QGuiApplication::overrideCursor()
            && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        const size_t promptsBefore = prompts.prompts().size();
        for (const char *menu : {"FTP_Einstellung", "Sprache_English", "Datei_öffnen"})
            menuAction(*form, QString::fromUtf8(menu))->trigger();
        seen.menusActed = connectionDialog(*form)->isVisible() || form->languageOffset() != 0
            || prompts.prompts().size() != promptsBefore;
    });
    // A second suffices on loopback.
    FtpClient::Timeouts timeouts = form->ftp()->timeouts();
    timeouts.responseSeconds = 1;
    form->ftp()->setTimeouts(timeouts);
    for (int command : {9, 12, 17}) {
        SCOPED_TRACE(command);
        seen = Seen();
        probe.start(300);
        QElapsedTimer clock;
        clock.start();
        clickAnswering(command);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(takeMessages(), one(10060, PromptIcon::Error));
        EXPECT_TRUE(seen.ran);
        EXPECT_TRUE(seen.busy);
        EXPECT_TRUE(seen.locked);
        EXPECT_TRUE(seen.waitCursor);
        EXPECT_FALSE(seen.menusActed);
        expectIdle(QStringLiteral("Command%1").arg(command));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ABoxSendingMoreThanTheKindCanHoldIsToldSo)
{
    // 16 KB for the LCD logo of 7,680 bytes, 8 MB for a boot logo.
    const struct { int command; const char *name; qsizetype size; const char *limit; } cases[] = {
        {9, "logo-lcd", 16 * 1024 + 1, "16384"},
        {12, "logo-fb", 8 * 1024 * 1024 + 1, "8388608"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(putRemote(ConnectionField::Path, QString::fromLatin1(c.name), QByteArray(c.size, 'x')));
        click(c.command);
        EXPECT_EQ(takeMessages(),
                  (std::vector<std::pair<QString, PromptIcon>>{
                      {text(10620).replace("%1", c.name).replace("%2", c.limit), PromptIcon::Error}}));
        expectIdle(QString::fromLatin1(c.name));
    }
    expectLocalStateKept();
}

TEST_F(TransferFailures, ATargetThatCannotBeWrittenIsReportedWithTheReason)
{
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings1, "services.xml", "<services/>"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString targets[] = {path("no/such/folder/services.xml"), path("folder")};
    for (const QString &target : targets) {
        SCOPED_TRACE(qPrintable(target));
        prompts.answer(target);
        click(15);
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        const QString expected = text(10540).arg(QStringLiteral("services.xml"), target, QStringLiteral("@"));
        // The system's reason stands where the "@" is.
        const QString head = expected.section(u'@', 0, 0);
        EXPECT_TRUE(messages[0].first.startsWith(head)) << qPrintable(messages[0].first);
        EXPECT_GT(messages[0].first.size(), head.size());
        EXPECT_EQ(messages[0].second, PromptIcon::Error);
        expectIdle(target);
    }
    EXPECT_FALSE(QFileInfo::exists(path("no")));
    EXPECT_TRUE(QDir(path("folder")).isEmpty());
}

TEST_F(TransferFailures, CancelledDialogsLeaveNothingBehind)
{
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings2, "services", "services"));
    // An upload asks first and connects only for a chosen file.
    click(21);
    EXPECT_EQ(server->connections(), 0);
    // A download has fetched the file before it asks for the target.
    click(19);
    EXPECT_EQ(server->connections(), 1);
    EXPECT_EQ(server->log().filter(QStringLiteral("RETR services")).size(), 1);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3) << "marlune.cfg, fbtemp.tmp, upload.xml";
    expectIdle("cancelled");
    expectLocalStateKept();
}

TEST_F(TransferFailures, AFolderWithoutItsSlashGainsIt)
{
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-lcd", patternLogo(9).toRaw()));
    ASSERT_TRUE(putRemote(ConnectionField::PathSettings3, "lcars.dvb", "lcars"));
    settings().setPath(QStringLiteral("/var/tuxbox/boot"));
    settings().setPathSettings3(QStringLiteral("/var/tuxbox/config/lcars"));
    click(9);
    EXPECT_EQ(settings().Path(), QStringLiteral("/var/tuxbox/boot/"));
    EXPECT_TRUE(lcdPage(*form)->logo() == patternLogo(9));
    prompts.answer(path("lcars.dvb"));
    click(23);
    EXPECT_EQ(settings().PathSettings3(), QStringLiteral("/var/tuxbox/config/lcars/"));
    EXPECT_EQ(testfiles::read(path("lcars.dvb")), "lcars");
    EXPECT_TRUE(takeMessages().empty());
    expectIdle("slash");
}
