/*
 * Drives the channel-list window from a started main window. One test checks that the Extras menu
 * entry and the settings-page button open the same single window, and that the window title and
 * the button caption follow language switches. The other opens the services and bouquets files and
 * edits the bouquets, then checks that closing the main window is refused until the one prompt is
 * answered. Both tests call the fixture's writeConfig before start and use its prompts and path
 * helpers.
 */
#include "mainwindowfixture.h"

#include "channels/channellistdocument.h"
#include "channels/channellistwindow.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>

namespace {

// Collects every ChannelListWindow below the main window, so a second open can be checked to reuse
// the first instead of adding another.
QList<ChannelListWindow *> channelWindows(const MainWindow &window)
{
    return window.findChildren<ChannelListWindow *>();
}

// A minimal zapit service list: one satellite, one transponder and one channel, whose service id
// the bouquets below refer to.
const QByteArray Services = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit>\n\t<sat name=\"Astra 19.2E\">\n"
                            "\t\t<transponder id=\"0441\" onid=\"0001\" frequency=\"11836000\">\n"
                            "\t\t\t<channel service_id=\"6dca\" name=\"Das Erste\" service_type=\"01\"/>\n"
                            "\t\t</transponder>\n\t</sat>\n</zapit>\n";
// Two bouquets, the first with the one channel and the second empty, so there is a first bouquet
// for cmdBouquetDown to move down.
const QByteArray Bouquets = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit>\n"
                            "\t<Bouquet name=\"Eins\" hidden=\"0\" locked=\"0\">\n"
                            "\t\t<channel serviceID=\"6dca\" name=\"Das Erste\" tsid=\"0441\" onid=\"0001\"/>\n"
                            "\t</Bouquet>\n\t<Bouquet name=\"Zwei\" hidden=\"0\" locked=\"0\">\n\t</Bouquet>\n</zapit>\n";

} // namespace

class ChannelListsFromTheMainWindow : public MainWindowFixture
{
};

// The Extras menu and the button below the Neutrino frame open the one
// window, which follows the main window's language.
TEST_F(ChannelListsFromTheMainWindow, TheMenuAndTheSettingsPageOpenOneWindowInTheWindowsLanguage)
{
    writeConfig();
    MainWindow &f = start();
    QPushButton *button = channelListPage(f)->channelListsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), text(10800));
    EXPECT_EQ(menuAction(f, "Kanallisten")->text().remove(u'&'), text(10800));
    // Inside the page, clear of the Neutrino frame above it.
    EXPECT_TRUE(channelListPage(f)->rect().contains(button->geometry()));
    EXPECT_FALSE(button->geometry().intersects(channelListPage(f)->frame(4)->geometry()));

    menuAction(f, "Kanallisten")->trigger();
    ASSERT_EQ(channelWindows(f).size(), 1);
    ChannelListWindow *window = channelWindows(f).first();
    EXPECT_TRUE(window->isVisible());
    button->click();
    EXPECT_EQ(channelWindows(f), QList<ChannelListWindow *>{window});

    // The window that is already open must follow each language switch, not only windows opened
    // after it.
    menuAction(f, "Sprache_English")->trigger();
    EXPECT_EQ(window->windowTitle(), text(10801, 1000));
    EXPECT_EQ(button->text(), text(10800, 1000));
    menuAction(f, "Sprache_Deutsch")->trigger();
    EXPECT_EQ(window->windowTitle(), text(10801));
}

// Closing the main window asks before edits of the channel lists are lost.
TEST_F(ChannelListsFromTheMainWindow, ClosingTheProgramAsksAboutUnsavedEdits)
{
    writeConfig();
    MainWindow &f = start();
    ASSERT_TRUE(testfiles::write(path("services.xml"), Services));
    ASSERT_TRUE(testfiles::write(path("bouquets.xml"), Bouquets));
    menuAction(f, "Kanallisten")->trigger();
    ChannelListWindow *window = channelWindows(f).first();
    ASSERT_TRUE(window->openFiles(path("services.xml"), path("bouquets.xml")));
    window->findChild<QPushButton *>("cmdBouquetDown")->click();
    ASSERT_TRUE(window->document().bouquets()->isModified());

    // Earlier prompts are cleared so the count below sees only the question asked on closing.
    prompts.clear();
    // With the bouquets modified, this first close is refused, and the main window and the
    // channel-list window both stay visible.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].text, text(10827));

    prompts.answer(true);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(testfiles::read(path("bouquets.xml")), Bouquets);
}
