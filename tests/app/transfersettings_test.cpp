// The FTP settings dialog's checks: test login, passive mode, several boxes.

#include "transfersfixture.h"

class SettingsChecks : public TransfersTest
{
protected:
    QPushButton *button(const char *name) const { return connectionDialog(*form)->findChild<QPushButton *>(name); }
};

// Test login names each folder and whether the box has it.
TEST_F(SettingsChecks, TestLoginTellsWhichFoldersTheBoxHas)
{
    serve();
    ASSERT_TRUE(QDir(server->file(folderOf(ConnectionField::PathSettings2))).removeRecursively());
    ASSERT_NE(button("cmdTestLogin"), nullptr);
    button("cmdTestLogin")->click();
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    const QString message = messages[0].first;
    EXPECT_TRUE(message.startsWith(text(10686))) << qPrintable(message);
    EXPECT_EQ(message.count(text(10688)), 1) << qPrintable(message);
    EXPECT_EQ(message.count(text(10687)), 3) << qPrintable(message);
    EXPECT_TRUE(message.contains(settings().PathSettings2() + ": " + text(10688))) << qPrintable(message);
    // Each folder under the caption of its field in the dialog.
    EXPECT_TRUE(message.contains(text(10053) + "\n    " + settings().PathSettings2() + ": ")) << qPrintable(message);
    EXPECT_TRUE(message.contains(text(10051) + "\n    " + settings().Path() + ": ")) << qPrintable(message);
    EXPECT_EQ(messages[0].second, PromptIcon::Warning);
    expectIdle("folders");

    settings().setPW("wrong");
    button("cmdTestLogin")->click();
    EXPECT_EQ(takeMessages(), one(10689, PromptIcon::Error));
    EXPECT_EQ(reasons, QStringList{text(10670)});
    expectIdle("login refused");
}

// Behind a firewall that refuses the box's connections back, active mode
// fails and says passive mode might help; the dialog's passive mode gets
// through. It is kept with the connection settings, outside marlune.cfg.
TEST_F(SettingsChecks, PassiveModeFromTheDialogGetsThroughAFirewall)
{
    refuseActive = true;
    serve();
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", "box logo"));
    auto *passive = connectionDialog(*form)->findChild<QCheckBox *>("chkPassive");
    ASSERT_NE(passive, nullptr);
    EXPECT_FALSE(passive->isChecked()) << "active mode is the box's default";

    click(12);
    EXPECT_EQ(takeMessages(), one(10085, PromptIcon::Error));
    EXPECT_EQ(reasons, QStringList{text(10673)});

    passive->setChecked(true);
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(path("fbtemp.tmp")), "box logo");
    expectIdle("passive");

    // Saved and read back with the connection settings.
    button("Command1")->click();
    const QByteArray saved = testfiles::read(form->configFilePath());
    EXPECT_FALSE(saved.contains("assive"));
    EXPECT_EQ(saved.count("\r\n"), 13) << "a line beyond the layout" << saved.constData();
    passive->setChecked(false);
    button("Command2")->click();
    EXPECT_TRUE(passive->isChecked());
}

// A second box by name: the settings switch with it, marlune.cfg holds the
// current box's, the window shows its name.
TEST_F(SettingsChecks, SeveralBoxesSwitchTheirSettings)
{
    serve();
    ASSERT_TRUE(putRemote(ConnectionField::Path, "logo-fb", "box logo"));
    const QString firstAddress = settings().IP();
    auto *boxes = connectionDialog(*form)->findChild<QComboBox *>("cboBox");
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "DBOX2"));

    prompts.answer(QStringLiteral("Kitchen"));
    button("cmdNewBox")->click();
    EXPECT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->currentText(), QStringLiteral("Kitchen"));
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "Kitchen"));
    settings().setIP(QStringLiteral("127.0.0.2"));

    emit boxes->activated(boxes->findText(QStringLiteral("DBOX2")));
    EXPECT_EQ(settings().IP(), firstAddress);
    EXPECT_EQ(boxName(*form)->text(), text(10690).replace("%1", "DBOX2"));
    EXPECT_TRUE(testfiles::read(form->configFilePath()).contains("IP=" + firstAddress.toUtf8()));
    const QString boxFile = QFileInfo(form->configFilePath()).path() + QStringLiteral("/marlune.boxes");
    EXPECT_TRUE(testfiles::read(boxFile).contains("Kitchen\t127.0.0.2\t")) << testfiles::read(boxFile).constData();

    // Transfers use the current box.
    click(12);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(testfiles::read(path("fbtemp.tmp")), "box logo");

    emit boxes->activated(boxes->findText(QStringLiteral("Kitchen")));
    EXPECT_EQ(settings().IP(), QStringLiteral("127.0.0.2"));
}
