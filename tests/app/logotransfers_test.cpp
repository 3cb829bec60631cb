// The logo buttons: the LCD and boot logos to the box and back, and the
// checks of every upload (read back, box-ready).

#include "transfersfixture.h"

TEST_P(TransferRoundTrips, LogoButtonsMoveTheirFilesByteForByte)
{
    const QString working = path("fbtemp.tmp");
    const QStringList recentBefore = {form->recentFiles().slot(1)};

    // downloadBootLogo: logo-fb into the working file and the preview.
    const QByteArray boxLogo = awkwardBytes(12);
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", boxLogo));
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(working), boxLogo);
    EXPECT_EQ(bootLogoPage(*form)->currentLogo(), working);
    expectIdle("Command12");

    // uploadBootLogo: the file the preview shows goes to the box.
    const QByteArray ownLogo = awkwardBytes(13);
    ASSERT_TRUE(testfiles::write(path("own.m1v"), ownLogo));
    bootLogoPage(*form)->showInPreview(path("own.m1v"));
    prompts.answer(true); // no MPEG at all: sent only on Yes
    click(13);
    ASSERT_FALSE(prompts.prompts().empty());
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), ownLogo);
    expectIdle("Command13");

    // uploadLcdLogo, then downloadLcdLogo: the edited logo to the box and back.
    const LcdLogo edited = patternLogo(3);
    lcdPage(*form)->logo() = edited;
    click(10);
    EXPECT_EQ(takeMessages(), one(10062, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-lcd")), edited.toRaw());
    expectIdle("Command10");

    lcdPage(*form)->logo().clear();
    click(9);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(lcdPage(*form)->logo() == edited);
    EXPECT_EQ(QStringList{form->recentFiles().slot(1)}, recentBefore) << "the temporary file entered the list";
    expectIdle("Command9");
    // The download is one step the user can take back.
    ASSERT_TRUE(lcdPage(*form)->history().canUndo());
    EXPECT_EQ(lcdPage(*form)->history().undoStep(), LcdHistory::Step::Download);
    lcdPage(*form)->undo();
    EXPECT_TRUE(lcdPage(*form)->logo() == LcdLogo());
    lcdPage(*form)->redo();
    EXPECT_TRUE(lcdPage(*form)->logo() == edited);

    // Binary type for each of them.
    const QStringList log = server->log();
    for (const char *command : {"RETR logo-fb", "STOR .logo-fb.part", "STOR .logo-lcd.part", "RETR logo-lcd"}) {
        const int at = int(log.indexOf(QString::fromLatin1(command)));
        ASSERT_GE(at, 0) << command;
        EXPECT_EQ(log.mid(0, at).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE I")) << command;
    }
    EXPECT_EQ(server->connections(), 4);
}

// Both round trips, this file's and channellisttransfers_test.cpp's, against
// both servers.
INSTANTIATE_TEST_SUITE_P(Servers, TransferRoundTrips,
                         ::testing::Values(FtpServer::Kind::Pyftpdlib, FtpServer::Kind::Vsftpd),
                         [](const auto &info) {
                             return info.param == FtpServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib";
                         });

// Every accepted upload is read back over its own connection. A box that
// keeps what it got shows the success text; one that stores something else
// ends in the read-back error, for logos and channel lists alike.
TEST_F(UploadChecks, OnlyAFileThatArrivedAsSentCountsAsUploaded)
{
    alterStored = "logo-lcd"; // the server garbles this one only
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None)); // box-ready: no question either
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), EncodedLogo);

    lcdPage(*form)->logo() = patternLogo(2);
    click(10);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::pair<QString, PromptIcon>>{{text(10579).replace("%1", "logo-lcd"), PromptIcon::Error}}));
    expectIdle("Command10");

    server->stop();
    alterStored = "all";
    serve();
    ASSERT_TRUE(testfiles::write(path("upload.xml"), "<channels/>"));
    prompts.answer(path("upload.xml"));
    click(17);
    EXPECT_EQ(takeMessages(), (std::vector<std::pair<QString, PromptIcon>>{
                                  {text(10579).replace("%1", "services.xml"), PromptIcon::Error}}));
    click(13);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::pair<QString, PromptIcon>>{{text(10579).replace("%1", "logo-fb"), PromptIcon::Error}}));
    expectIdle("Command13");

    // Read back on the connection that sent it.
    const QStringList log = server->log();
    const int stored = int(log.indexOf("STOR .logo-fb.part"));
    ASSERT_GE(stored, 0);
    const int read = int(log.indexOf("RETR .logo-fb.part", stored));
    ASSERT_GT(read, stored) << log.join(' ').toStdString();
    EXPECT_FALSE(log.mid(stored, read - stored).contains("CONNECT"));
    EXPECT_EQ(server->connections(), 2);
}

// A box that takes a file but will not send it back: nothing shows that it
// arrived, so no upload may be reported as done.
TEST_F(UploadChecks, AnUploadThatCannotBeReadBackIsNotReportedAsUploaded)
{
    permissions = QStringLiteral("eladfmwMT"); // every right but reading files
    serve();
    ASSERT_TRUE(testfiles::write(path("fbtemp.tmp"), EncodedLogo));
    bootLogoPage(*form)->showInPreview(path("fbtemp.tmp"));
    lcdPage(*form)->logo() = patternLogo(4);
    ASSERT_TRUE(testfiles::write(path("upload.xml"), "<channels/>"));
    const struct { int command; const char *remoteName; } uploads[] = {
        {10, "logo-lcd"}, {13, "logo-fb"}, {17, "services.xml"}, {26, "transponders.dvb2"}};
    for (const auto &u : uploads) {
        SCOPED_TRACE(u.command);
        if (u.command >= 15)
            prompts.answer(path("upload.xml"));
        click(u.command);
        EXPECT_EQ(takeMessages(), (std::vector<std::pair<QString, PromptIcon>>{
                                      {text(10579).replace("%1", u.remoteName), PromptIcon::Error}}));
        expectIdle(QStringLiteral("Command%1").arg(u.command));
    }
    // The server did refuse to send them.
    EXPECT_GE(server->log().filter(QRegularExpression(QStringLiteral("^RETR "))).size(), 4);
}

// A boot logo the box may not show is sent only when the user says Yes;
// the question tells what was found.
TEST_F(UploadChecks, ALogoThatIsNotBoxReadyIsSentOnlyOnYes)
{
    serve();
    // Whole and closed by the end code: its size is its only flaw.
    const QByteArray small = mpegfixture::encode(mpegfixture::colourAreas(352, 288));
    ASSERT_TRUE(testfiles::write(path("small.m1v"), small));
    bootLogoPage(*form)->showInPreview(path("small.m1v"));

    click(13); // nothing queued: No
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_TRUE(prompts.prompts().front().text.contains("352x288")) << prompts.prompts().front().text.toStdString();
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(server->connections(), 0);
    EXPECT_FALSE(QFileInfo::exists(remoteFile(ConnectionField::Path, "logo-fb")));
    expectIdle("No");

    prompts.answer(true);
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), small);
    expectIdle("Yes");
}

// A logo whose picture is whole but lacks the end code (as encoders write
// raw streams) is not called damaged: the question says what is missing
// and offers to append it; the box then gets the stream and the four bytes,
// the file on the PC stays as it was. No sends nothing.
TEST_F(UploadChecks, ALogoLackingOnlyItsEndCodeIsSentWithItOnYes)
{
    serve();
    const QByteArray bare = EncodedLogo.left(EncodedLogo.size() - 4);
    ASSERT_TRUE(testfiles::write(path("bare.m1v"), bare));
    bootLogoPage(*form)->showInPreview(path("bare.m1v"));

    prompts.answer(false);
    click(13);
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts().front().kind, Kind::Question);
    EXPECT_EQ(prompts.prompts().front().text, text(10657));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(server->connections(), 0);
    expectIdle("No");

    prompts.answer(true);
    click(13);
    EXPECT_EQ(takeMessages(), one(10088, PromptIcon::None));
    EXPECT_EQ(testfiles::read(remoteFile(ConnectionField::Path, "logo-fb")), EncodedLogo);
    EXPECT_EQ(testfiles::read(path("bare.m1v")), bare);
    expectIdle("Yes");
}
