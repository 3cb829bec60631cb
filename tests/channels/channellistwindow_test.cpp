/*
 * Tests that drive a ChannelListWindow the way a user would, through its models, views, keys,
 * buttons and scripted prompts. Each test gets a fresh window, built in SetUp from the shell's
 * transfers. open() writes services.xml and bouquets.xml into the program folder and opens them,
 * keeping the exact bytes so later checks can compare saved output with what was read. choose()
 * and key() give focus to a named view before selecting rows or sending a key, and showActive()
 * must come first wherever shortcuts are used. ChannelListUpload also starts a loopback FTP
 * server, fills the shell's connection fields with its address, and places the box's files before
 * each test.
 */
#include "windowfixtures.h"

#include "base/connectionsettings.h"
#include "box/backupstore.h"
#include "box/curlftpclient.h"
#include "channels/bouquetsmodel.h"
#include "channels/channellistdocument.h"
#include "channels/channellistwindow.h"
#include "channels/channelsmodel.h"
#include "channels/servicesfilter.h"
#include "channels/servicesmodel.h"
#include "support/boxfolders.h"
#include "support/fakeservices.h"
#include "support/ftpserver.h"
#include "support/testfiles.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace windowfixtures;
using Kind = ScriptedPrompter::Kind;

namespace {

// The window's services with a client and the settings fields of a box.
class ChannelShell : public FakeServices
{
public:
    // Null unless a test sets client; ChannelListUpload points it at its own CurlFtpClient, so
    // only those tests can reach a box.
    FtpClient *ftp() const override { return client; }
    // Hands out the shell's own member, so whatever the window reads is what the upload fixture
    // wrote into fields.
    ConnectionSettings *connectionFields() override { return &fields; }

    // Not owned: it points at a client that lives in the fixture.
    FtpClient *client = nullptr;
    ConnectionSettings fields;
};

// Names of the bouquets, in order.
QStringList bouquetNames(const BouquetList &list)
{
    QStringList names;
    for (const Bouquet &b : list.bouquets())
        names << b.name;
    return names;
}

// What a model column shows, row by row.
QStringList column(const QAbstractItemModel &model, int column = 0, const QModelIndex &parent = {},
                   int role = Qt::DisplayRole)
{
    QStringList shown;
    // Only the given column under the given parent is read, so for the services tree the parent
    // picks the level: satellites, transponders or services.
    for (int row = 0; row < model.rowCount(parent); ++row)
        shown << model.index(row, column, parent).data(role).toString();
    return shown;
}

} // namespace

// Besides the window, the fixture keeps the two file paths and the bytes written to them, so tests
// can check that saving, undoing or uploading gives back exactly those bytes.
class ChannelListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window exists before any file does; every test must call open() or openFromBox()
        // before it touches list().
        window = std::make_unique<ChannelListWindow>(shell.transfers());
        // Both files lie in the shell's program folder, so tests that write further files beside
        // them use the same folder.
        servicesPath = shell.programFile(QStringLiteral("services.xml"));
        bouquetsPath = shell.programFile(QStringLiteral("bouquets.xml"));
    }

    // Writes both files and opens them.
    void open(const std::vector<TestBouquet> &bouquets, Generation generation = Generation::LongNames,
              Encoding encoding = Encoding::Latin1)
    {
        // Kept in members so later checks can compare files on disk, a written list or the box's
        // copy against what was first read.
        servicesBytes = servicesXml(services(), generation, encoding);
        bouquetsBytes = bouquetsXml(bouquets, generation, encoding);
        ASSERT_TRUE(testfiles::write(servicesPath, servicesBytes));
        ASSERT_TRUE(testfiles::write(bouquetsPath, bouquetsBytes));
        // On failure, the messages the window gave through the prompter are printed, which names
        // the file and the reason it was refused.
        ASSERT_TRUE(window->openFiles(servicesPath, bouquetsPath)) << qPrintable(shell.prompts.messages().join(u'\n'));
    }

    // Shown and active, so that the keys of the lists and the window work.
    void showActive()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        // Fails the test if the window does not become active within QTest's default wait, rather
        // than sending keys that would be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Dereferences the document's bouquets without a check, so it may only be used after a list
    // has opened.
    const BouquetList &list() const { return *window->document().bouquets(); }
    QStringList channelsOf(int bouquet) const
    {
        QStringList names;
        // The index is not checked; the caller must name a bouquet that exists.
        for (const BouquetChannel &c : list().bouquets()[size_t(bouquet)].channels) {
            const Service *s = window->document().services()->find(c.key);
            // A channel whose key finds no service falls back to the name bouquets.xml gives it,
            // so gone services such as "Alter Sender" still show up in the expected lists.
            names << (s ? s->name : c.name);
        }
        return names;
    }
    template <typename T>
    T *child(const char *name) const
    {
        // findChild searches all descendants by object name. A missing name records a failure but
        // still returns null, so callers that go on to use the pointer assert on it first, as the
        // control-name test does.
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTreeView *view(const char *name) const { return child<QTreeView>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    // Chooses the rows of a list view as a user does.
    void choose(const char *name, const std::vector<int> &rows, const QModelIndex &parent = {})
    {
        // Focus goes to the view first so a later key, or the window's reaction to the selection,
        // acts on this list.
        QTreeView *v = view(name);
        v->setFocus();
        QItemSelectionModel *selection = v->selectionModel();
        // Each row is then added with setCurrentIndex, so the last row given ends up current; an
        // empty rows list clears the selection but leaves the current index, which is why one test
        // also clears the current index itself.
        selection->clearSelection();
        for (int row : rows) {
            const QModelIndex index = v->model()->index(row, 0, parent);
            selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void key(const char *name, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeView *v = view(name);
        v->setFocus();
        QTest::keyClick(v, k, modifiers);
    }

    // Declared before window, so it is destroyed after the window that was built from its
    // transfers.
    ChannelShell shell;
    std::unique_ptr<ChannelListWindow> window;
    QString servicesPath;
    QString bouquetsPath;
    QByteArray servicesBytes;
    QByteArray bouquetsBytes;
};

TEST_F(ChannelListWindowTest, TheModelsShowBouquetsWithMarksAndChannelsNamedByTheirServices)
{
    // troubledBouquets holds three bouquets: the second is locked, and the third has an empty
    // name, which is shown as a catalogue text while its edit role stays empty.
    open(troubledBouquets());
    const BouquetsModel &bouquets = *window->bouquetsModel();
    // With Fatal reporting, any inconsistency the testers find in either model while this test
    // runs aborts the test.
    QAbstractItemModelTester bouquetsTester(window->bouquetsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester channelsTester(window->channelsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(bouquets, BouquetsModel::NameColumn), (QStringList{"Favoriten", "Kinder", shell.catalogueText(10844)}));
    const auto marks = [&](int column) {
        QList<int> states;
        for (int row = 0; row < bouquets.rowCount(); ++row)
            states << bouquets.index(row, column).data(Qt::CheckStateRole).toInt();
        return states;
    };
    EXPECT_EQ(marks(BouquetsModel::HiddenColumn), (QList<int>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
    EXPECT_EQ(marks(BouquetsModel::LockedColumn), (QList<int>{Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    EXPECT_EQ(bouquets.index(2, 0).data(Qt::EditRole).toString(), QString());

    // The first bouquet is shown; its second channel's service is gone and
    // keeps the name bouquets.xml gives it, marked.
    const ChannelsModel &channels = *window->channelsModel();
    ASSERT_EQ(window->shownBouquet(), 0);
    EXPECT_EQ(column(channels), (QStringList{"Das Erste", "Alter Sender", "ZDF"}));
    // MissingRole carries a bool, read here through toString, so it compares as "true" and
    // "false".
    EXPECT_EQ(column(channels, 0, {}, ChannelsModel::MissingRole), (QStringList{"false", "true", "false"}));
    // The gone service has no satellite, so its position column shows a catalogue text; found
    // services show their satellite first.
    EXPECT_EQ(channels.index(1, ChannelsModel::PositionColumn).data().toString(), shell.catalogueText(10824));
    EXPECT_TRUE(channels.index(0, ChannelsModel::PositionColumn).data().toString().startsWith("Astra 19.2E"));

    // Choosing another bouquet shows its channels.
    choose("lstBouquets", {1});
    EXPECT_EQ(window->shownBouquet(), 1);
    // KiKA appears twice in this bouquet; the problems test relies on that second copy at row 2.
    EXPECT_EQ(column(channels), (QStringList{"KiKA", "3sat", "KiKA"}));
}

TEST_F(ChannelListWindowTest, TheServicesAreGroupedBySatelliteAndTransponderAndFiltered)
{
    // The short-name generation in UTF-8 must give the same tree as the default files.
    open(cleanBouquets(), Generation::ShortNames, Encoding::Utf8);
    const ServicesModel &model = *window->servicesModel();
    QAbstractItemModelTester tester(window->servicesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(model), (QStringList{"Astra 19.2E", "Hotbird 13.0E"}));
    const QModelIndex astra = model.index(0, 0);
    ASSERT_EQ(model.rowCount(astra), 2);
    EXPECT_EQ(column(model, 0, model.index(0, 0, astra)), (QStringList{"Das Erste", "Bayerisches Fernsehen Süd"}));
    EXPECT_EQ(column(model, 0, model.index(1, 0, astra)), (QStringList{"ZDF", "3sat", "KiKA"}));
    const QModelIndex hotbird = model.index(1, 0);
    ASSERT_EQ(model.rowCount(hotbird), 1);
    EXPECT_EQ(column(model, 0, model.index(0, 0, hotbird)), (QStringList{"Rai 1", "Rai 2"}));
    // ServiceRole gives the service's number as an int; Rai 1 is number 5 here.
    EXPECT_EQ(model.index(0, 0, model.index(0, 0, hotbird)).data(ServicesModel::ServiceRole).toInt(), 5);
    EXPECT_EQ(model.index(0, 0, model.index(1, 0, astra)).parent().parent(), astra);

    // Typed into the filter field: the services that hold it, any case,
    // with their satellite and transponder; a satellite's name keeps all of it.
    struct Case { const char *typed; QStringList satellites; int services; };
    const Case cases[] = {
        {"rai", {"Hotbird 13.0E"}, 2},
        {"SÜD", {"Astra 19.2E"}, 1},
        {"a", {"Astra 19.2E", "Hotbird 13.0E"}, 7},
        {"Hotbird", {"Hotbird 13.0E"}, 2},
        {"nothing like it", {}, 0},
        {"", {"Astra 19.2E", "Hotbird 13.0E"}, 7},
    };
    QLineEdit *filter = child<QLineEdit>("txtFilter");
    const ServicesFilter &shown = *window->servicesFilter();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        filter->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(column(shown), c.satellites);
        int count = 0;
        for (int s = 0; s < shown.rowCount(); ++s)
            for (int t = 0; t < shown.rowCount(shown.index(s, 0)); ++t)
                count += shown.rowCount(shown.index(t, 0, shown.index(s, 0)));
        EXPECT_EQ(count, c.services);
    }
}

TEST_F(ChannelListWindowTest, KeysAndButtonsEditTheBouquets)
{
    open(cleanBouquets());
    showActive();
    // Kept so the undo loop can prove every edit is taken back.
    const QStringList original{"Favoriten", "Dritte Programme", "Kinder"};

    // Alt+Down and Alt+Up move the chosen bouquet, which stays chosen.
    choose("lstBouquets", {0});
    // Favoriten moves from row 0 to row 1, and the shown bouquet follows it to 1. Two more presses
    // take it to row 2 and then do nothing, since it is already last.
    key("lstBouquets", Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(bouquetNames(list()), (QStringList{"Dritte Programme", "Favoriten", "Kinder"}));
    EXPECT_EQ(window->shownBouquet(), 1);
    key("lstBouquets", Qt::Key_Down, Qt::AltModifier);
    key("lstBouquets", Qt::Key_Down, Qt::AltModifier); // already last
    EXPECT_EQ(bouquetNames(list()), (QStringList{"Dritte Programme", "Kinder", "Favoriten"}));
    key("lstBouquets", Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(bouquetNames(list()), (QStringList{"Dritte Programme", "Favoriten", "Kinder"}));
    EXPECT_EQ(column(*window->channelsModel()), (QStringList{"Das Erste", "ZDF", "Rai 1"}));

    // Hidden and locked follow their buttons.
    button("cmdHidden")->click();
    button("cmdLocked")->click();
    EXPECT_TRUE(list().bouquets()[1].hidden);
    EXPECT_TRUE(list().bouquets()[1].locked);
    EXPECT_TRUE(button("cmdHidden")->isChecked());
    button("cmdHidden")->click();
    EXPECT_FALSE(list().bouquets()[1].hidden);

    // F2 opens the name for editing; Enter renames.
    choose("lstBouquets", {2});
    key("lstBouquets", Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Kinderkanäle"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text on when the key is through
    EXPECT_EQ(list().bouquets()[2].name, QStringLiteral("Kinderkanäle"));

    // New: below the chosen one, with the name field open.
    button("cmdNewBouquet")->click();
    EXPECT_EQ(list().bouquets().size(), 4u);
    EXPECT_EQ(list().bouquets()[3].name, shell.catalogueText(10825));
    EXPECT_EQ(window->shownBouquet(), 3);

    // Ctrl+Z takes every step back, Ctrl+Y brings them again; back at the
    // start, the file is the one read.
    QWidget *focus = view("lstBouquets");
    focus->setFocus();
    const QStringList edited = bouquetNames(list());
    int steps = 0;
    // Capped at 20 so a canUndo that never turns false cannot hang the test.
    while (list().canUndo() && steps < 20) {
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        ++steps;
    }
    // Eight steps: two moves down, one up, hidden, locked, hidden again, the rename, and the new
    // bouquet. The press that did nothing at the end left no step.
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(bouquetNames(list()), original);
    EXPECT_FALSE(list().isModified());
    EXPECT_FALSE(button("cmdUndo")->isEnabled());
    QString why;
    // Undoing all the way must give back the very bytes that were read, not only the same names;
    // value_or yields an empty array if writing fails, which fails the comparison.
    EXPECT_EQ(list().write(&why).value_or(QByteArray()), bouquetsBytes) << qPrintable(why);
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(bouquetNames(list()), edited);
    button("cmdUndo")->click();
    EXPECT_EQ(list().bouquets().size(), 3u);
    button("cmdRedo")->click();
    EXPECT_EQ(list().bouquets().size(), 4u);
}

TEST_F(ChannelListWindowTest, KeysAndButtonsEditTheChannelsOfTheChosenBouquet)
{
    open(cleanBouquets());
    showActive();
    choose("lstBouquets", {0}); // Das Erste, ZDF, Rai 1

    // Alt+Up/Down move the chosen channels together.
    choose("lstChannels", {2});
    key("lstChannels", Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(channelsOf(0), (QStringList{"Das Erste", "Rai 1", "ZDF"}));
    key("lstChannels", Qt::Key_Up, Qt::AltModifier);
    key("lstChannels", Qt::Key_Up, Qt::AltModifier); // already first
    EXPECT_EQ(channelsOf(0), (QStringList{"Rai 1", "Das Erste", "ZDF"}));
    choose("lstChannels", {0, 1});
    key("lstChannels", Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(channelsOf(0), (QStringList{"ZDF", "Rai 1", "Das Erste"}));

    // Enter in the services adds the chosen ones below the current channel;
    // a transponder stands for its services.
    const QAbstractItemModel &services = *window->servicesFilter();
    const QModelIndex astra = services.index(0, 0);
    choose("lstChannels", {0});
    // With ZDF current at row 0, 3sat is inserted right below it at row 1.
    choose("lstServices", {1}, services.index(1, 0, astra)); // 3sat
    key("lstServices", Qt::Key_Return);
    EXPECT_EQ(channelsOf(0), (QStringList{"ZDF", "3sat", "Rai 1", "Das Erste"}));
    choose("lstChannels", {});
    // With no current channel, the transponder's services go to the end of the bouquet; Return and
    // Enter both add.
    view("lstChannels")->selectionModel()->clearCurrentIndex();
    choose("lstServices", {0}, services.index(1, 0)); // Hotbird's one transponder
    key("lstServices", Qt::Key_Enter);
    EXPECT_EQ(channelsOf(0), (QStringList{"ZDF", "3sat", "Rai 1", "Das Erste", "Rai 1", "Rai 2"}));

    // Del removes the chosen channels.
    choose("lstChannels", {2, 4});
    // Removes the two Rai 1 entries, at rows 2 and 4, in one step.
    key("lstChannels", Qt::Key_Delete);
    EXPECT_EQ(channelsOf(0), (QStringList{"ZDF", "3sat", "Das Erste", "Rai 2"}));

    // Sorted by the names of the services.
    button("cmdSortChannels")->click();
    EXPECT_EQ(channelsOf(0), (QStringList{"3sat", "Das Erste", "Rai 2", "ZDF"}));
    EXPECT_TRUE(list().isModified());
    // An unsaved edit marks the window title with a trailing " *".
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1String(" *")));

    // Each was one step.
    for (const QStringList &before :
         {QStringList{"ZDF", "3sat", "Das Erste", "Rai 2"}, QStringList{"ZDF", "3sat", "Rai 1", "Das Erste", "Rai 1", "Rai 2"},
          QStringList{"ZDF", "3sat", "Rai 1", "Das Erste"}}) {
        button("cmdUndo")->click();
        EXPECT_EQ(channelsOf(0), before);
    }
}

TEST_F(ChannelListWindowTest, DraggedRowsAndServicesLandWhereTheyAreDropped)
{
    open(cleanBouquets());
    // What the views hand on when a drag ends over them.
    BouquetsModel &bouquets = *window->bouquetsModel();
    // The models' mime data and drop handling are called directly, without views; dropping row 0
    // at row 3, past the last row, makes Favoriten last, and the shown bouquet follows it to 2.
    std::unique_ptr<QMimeData> rows(bouquets.mimeData({bouquets.index(0, 0)}));
    ASSERT_TRUE(bouquets.dropMimeData(rows.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(bouquetNames(list()), (QStringList{"Dritte Programme", "Kinder", "Favoriten"}));
    EXPECT_EQ(window->shownBouquet(), 2);

    ChannelsModel &channels = *window->channelsModel();
    std::unique_ptr<QMimeData> channelRows(channels.mimeData({channels.index(2, 0)}));
    // The shown bouquet is now Favoriten: [Das Erste, ZDF, Rai 1]. Dropping row 2 at row 0 puts
    // Rai 1 first.
    ASSERT_TRUE(channels.dropMimeData(channelRows.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(channelsOf(2), (QStringList{"Rai 1", "Das Erste", "ZDF"}));
    // Dropped further down: before the row it was let go over.
    std::unique_ptr<QMimeData> down(channels.mimeData({channels.index(0, 0)}));
    // Dropped at row 2, Rai 1 goes before ZDF, ending at index 1 once it has left row 0.
    ASSERT_TRUE(channels.dropMimeData(down.get(), Qt::MoveAction, 2, 0, {}));
    EXPECT_EQ(channelsOf(2), (QStringList{"Das Erste", "Rai 1", "ZDF"}));
    std::unique_ptr<QMimeData> back(channels.mimeData({channels.index(1, 0)}));
    // Puts Rai 1 first again, so the service drop below starts from [Rai 1, Das Erste, ZDF].
    ASSERT_TRUE(channels.dropMimeData(back.get(), Qt::MoveAction, 0, 0, {}));

    const QAbstractItemModel &services = *window->servicesFilter();
    const QModelIndex hotbird = services.index(1, 0);
    // The dragged item is Hotbird's transponder, so it carries both its services.
    std::unique_ptr<QMimeData> dragged(window->servicesFilter()->mimeData({services.index(0, 0, hotbird)}));
    // Dropped onto row 1 (row and column -1 with that parent), Rai 1 and Rai 2 are inserted before
    // that row.
    ASSERT_TRUE(channels.dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, channels.index(1, 0)));
    EXPECT_EQ(channelsOf(2), (QStringList{"Rai 1", "Rai 1", "Rai 2", "Das Erste", "ZDF"}));
    // Channel rows of another bouquet are no move here.
    choose("lstBouquets", {0});
    // channelRows still holds rows taken from Favoriten; now that another bouquet is shown, they
    // are refused as a move.
    EXPECT_FALSE(channels.canDropMimeData(channelRows.get(), Qt::MoveAction, 0, 0, {}));
}

TEST_F(ChannelListWindowTest, DeletingABouquetAsksFirst)
{
    open(cleanBouquets());
    // The No pass must leave the list whole, so the same bouquet is there for the Yes pass to
    // delete.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        shell.prompts.clear();
        shell.prompts.answer(yes);
        choose("lstBouquets", {1});
        button("cmdDeleteBouquet")->click();
        ASSERT_EQ(shell.prompts.prompts().size(), 1u);
        EXPECT_EQ(shell.prompts.prompts()[0].kind, Kind::Question);
        EXPECT_TRUE(shell.prompts.prompts()[0].text.contains("Dritte Programme"));
        EXPECT_EQ(bouquetNames(list()), yes ? QStringList({"Favoriten", "Kinder"})
                                            : QStringList({"Favoriten", "Dritte Programme", "Kinder"}));
    }
    // After Dritte Programme is deleted, Kinder takes row 1 and is shown.
    EXPECT_EQ(window->shownBouquet(), 1);
}

TEST_F(ChannelListWindowTest, ProblemsAreListedAndLeadToTheirRows)
{
    open(troubledBouquets());
    auto *problems = child<QListWidget>("lstProblems");
    // The troubled list gives three problems: the gone service, the duplicate KiKA, and a third
    // entry, a catalogue text filled with 3.
    ASSERT_EQ(problems->count(), 3);
    EXPECT_TRUE(problems->item(0)->text().contains("Alter Sender"));
    EXPECT_TRUE(problems->item(1)->text().contains("KiKA"));
    EXPECT_EQ(problems->item(2)->text(), shell.catalogueText(10868).arg(3));
    // Activating the duplicate's entry shows its bouquet and makes the second KiKA, at row 2, the
    // current channel.
    emit problems->itemActivated(problems->item(1));
    EXPECT_EQ(window->shownBouquet(), 1);
    EXPECT_EQ(view("lstChannels")->currentIndex().row(), 2);

    // Mended, they go.
    choose("lstChannels", {2});
    button("cmdRemoveChannels")->click();
    EXPECT_EQ(problems->count(), 2);
    // Opening new files over an unsaved edit asks first; Yes lets the edit go so the clean files
    // open.
    shell.prompts.answer(true); // the edit may go
    open(cleanBouquets());
    ASSERT_EQ(problems->count(), 1);
    // Even the clean list shows one entry, a catalogue text, rather than an empty list.
    EXPECT_EQ(problems->item(0)->text(), shell.catalogueText(10839));
}

TEST_F(ChannelListWindowTest, SavesToTheFilesItOpenedAndAsksBeforeDroppingEdits)
{
    open(cleanBouquets());
    choose("lstBouquets", {0});
    button("cmdBouquetDown")->click();
    ASSERT_TRUE(window->save());
    QString why;
    // Only bouquets.xml is written, and its bytes equal what the list writes; services.xml keeps
    // the bytes first written.
    EXPECT_EQ(testfiles::read(bouquetsPath), list().write(&why).value());
    EXPECT_NE(testfiles::read(bouquetsPath), bouquetsBytes);
    EXPECT_EQ(testfiles::read(servicesPath), servicesBytes);
    EXPECT_FALSE(list().isModified());

    // Unsaved edits: closing asks; No keeps the window.
    button("cmdBouquetDown")->click();
    window->show();
    shell.prompts.clear();
    // close() returns false and the window stays shown when the question is not answered yes; the
    // question is a fixed catalogue text.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(shell.prompts.prompts().size(), 1u);
    EXPECT_EQ(shell.prompts.prompts()[0].text, shell.catalogueText(10827));
    EXPECT_TRUE(window->isVisible());
    shell.prompts.answer(true);
    EXPECT_TRUE(window->close());
}

TEST_F(ChannelListWindowTest, WhatCannotBeReadOrWrittenIsToldAndChangesNothing)
{
    open(cleanBouquets());
    const QStringList names = bouquetNames(list());
    const QString notXml = shell.programFile("notxml.xml");
    const QString otherXml = shell.programFile("other.xml");
    ASSERT_TRUE(testfiles::write(notXml, "\x89PNG\r\n\x1a\n not a list"));
    ASSERT_TRUE(testfiles::write(otherXml, "<?xml version=\"1.0\"?>\n<html><body/></html>\n"));
    // Three failing pairs: a bouquets file that is not XML, a services file that is XML of another
    // kind, and a bouquets file that does not exist.
    for (const auto &[services, bouquets] : {std::pair{servicesPath, notXml}, std::pair{otherXml, bouquetsPath},
                                             std::pair{servicesPath, shell.programFile("missing.xml")}}) {
        SCOPED_TRACE(qPrintable(services + " " + bouquets));
        shell.prompts.clear();
        EXPECT_FALSE(window->openFiles(services, bouquets));
        ASSERT_EQ(shell.prompts.messages().size(), 1);
        EXPECT_EQ(shell.prompts.prompts()[0].icon, PromptIcon::Error);
        // The file's name, then the reason on a line of its own.
        EXPECT_FALSE(shell.prompts.messages()[0].section(u'\n', 1).isEmpty()) << qPrintable(shell.prompts.messages()[0]);
        // A failed open leaves the list that was open before in place.
        EXPECT_EQ(bouquetNames(list()), names);
    }

    // A name its encoding cannot hold is refused with the reason, and the
    // file stays as it was.
    window->bouquetsModel()->setData(window->bouquetsModel()->index(0, 0), QStringLiteral("Новости"));
    shell.prompts.clear();
    EXPECT_FALSE(window->save());
    ASSERT_EQ(shell.prompts.messages().size(), 1);
    EXPECT_TRUE(shell.prompts.messages()[0].contains(QStringLiteral("Новости"))) << qPrintable(shell.prompts.messages()[0]);
    EXPECT_EQ(testfiles::read(bouquetsPath), bouquetsBytes);

    // A folder that cannot take it: the system's reason.
    button("cmdUndo")->click();
    button("cmdBouquetDown")->click();
    ASSERT_TRUE(QFile::remove(bouquetsPath));
    ASSERT_TRUE(QDir().mkpath(bouquetsPath));
    shell.prompts.clear();
    EXPECT_FALSE(window->save());
    ASSERT_EQ(shell.prompts.messages().size(), 1);
    // The message must be longer than the bare catalogue text, so some reason from the system has
    // been added to it.
    EXPECT_GT(shell.prompts.messages()[0].size(), shell.catalogueText(10830).size());
}

TEST_F(ChannelListWindowTest, TheTextsFollowTheLanguage)
{
    open(cleanBouquets());
    // The loop ends on language 0, leaving the window in that language for the rest of the test.
    for (const int language : {1000, 2000, 0}) {
        shell.language = language;
        // applyTexts reads shell.language again; the texts do not change until it is called.
        window->applyTexts();
        EXPECT_EQ(window->windowTitle(), catalogueText(10801, language));
        EXPECT_EQ(button("cmdUpload")->text(), catalogueText(10805, language));
        EXPECT_EQ(window->bouquetsModel()->headerData(1, Qt::Horizontal).toString(), catalogueText(10815, language));
        EXPECT_EQ(child<QLabel>("lblStatus")->text().isEmpty(), false);
    }
}

TEST_F(ChannelListWindowTest, EveryControlHasANameAndTakesTheKeyboard)
{
    // No files are opened; every control must exist and take Tab focus straight after
    // construction.
    const char *const names[] = {"cmdOpenFromBox", "cmdOpenFiles", "cmdSave", "cmdUpload", "cmdUndo", "cmdRedo",
                                 "lstBouquets", "cmdNewBouquet", "cmdRenameBouquet", "cmdDeleteBouquet", "cmdHidden",
                                 "cmdLocked", "cmdBouquetUp", "cmdBouquetDown", "lstChannels", "cmdRemoveChannels",
                                 "cmdSortChannels", "cmdChannelsUp", "cmdChannelsDown", "txtFilter", "lstServices",
                                 "cmdAddChannels", "lstProblems"};
    for (const char *name : names) {
        auto *w = child<QWidget>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << name;
    }
}

// A list of a box's size opens whole; the time it takes is measured by
// the benchmark.
TEST_F(ChannelListWindowTest, OpensFiveThousandServicesInAHundredBouquets)
{
    // Passed to the generators by reference and declared here so they last for the whole test.
    std::vector<QByteArray> serviceNames;
    std::vector<QByteArray> bouquetNamesHeld;
    const std::vector<TestService> many = manyServices(5000, serviceNames);
    ASSERT_TRUE(testfiles::write(servicesPath, servicesXml(many)));
    ASSERT_TRUE(testfiles::write(bouquetsPath, bouquetsXml(manyBouquets(many, 100, bouquetNamesHeld))));
    ASSERT_TRUE(window->openFiles(servicesPath, bouquetsPath));
    EXPECT_EQ(window->bouquetsModel()->rowCount(), 100);
    // Only the shown first bouquet's 40 channels are in the channels model.
    EXPECT_EQ(window->channelsModel()->rowCount(), 40);
    const ServicesModel &services = *window->servicesModel();
    int count = 0;
    int transponders = 0;
    for (int s = 0; s < services.rowCount(); ++s) {
        const QModelIndex satellite = services.index(s, 0);
        transponders += services.rowCount(satellite);
        for (int t = 0; t < services.rowCount(satellite); ++t)
            count += services.rowCount(services.index(t, 0, satellite));
    }
    EXPECT_EQ(services.rowCount(), 4);
    EXPECT_EQ(transponders, 200);
    EXPECT_EQ(count, 5000);
    // The problems list holds a single row for this list.
    EXPECT_EQ(child<QListWidget>("lstProblems")->count(), 1);
}

// The window against a box on loopback: fetched, edited, sent back with
// the box's file kept first.
class ChannelListUpload : public ChannelListWindowTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the window exists before the shell gets its client and
        // fields.
        ChannelListWindowTest::SetUp();
        server = std::make_unique<FtpServer>();
        ASSERT_TRUE(server->start()) << qPrintable(server->errorString());
        client.setPort(server->port());
        // Short timeouts, so a stuck transfer fails the test quickly.
        client.setTimeouts(quickTimeouts(3));
        shell.client = &client;
        shell.fields.setIP(server->host());
        shell.fields.setUserID(server->user());
        shell.fields.setPW(server->password());
        // Every box folder is made on the server, and its settings field gets the path with a
        // leading and a trailing slash.
        for (const auto &f : testbox::Folders) {
            ASSERT_TRUE(server->makeFolder(QString::fromLatin1(f.folder)));
            shell.fields.setField(f.field, u'/' + QString::fromLatin1(f.folder) + u'/');
        }
        servicesBytes = servicesXml(services());
        // The box holds the troubled list, so uploads meet its three problems.
        bouquetsBytes = bouquetsXml(troubledBouquets());
        ASSERT_TRUE(server->place(onBox("services.xml"), servicesBytes));
        ASSERT_TRUE(server->place(onBox("bouquets.xml"), bouquetsBytes));
    }
    // The path has no leading slash; the backup lookup adds one.
    static QString onBox(const char *name) { return testbox::folderOf(ConnectionField::PathSettings1) + u'/' + name; }
    QByteArray boxFile(const char *name) const { return testfiles::read(server->file(onBox(name))); }
    // Each STOR line in the server's log is one file sent, so the count of these lines is the
    // count of uploads.
    QStringList stores() const { return server->log().filter(QRegularExpression("^STOR ")); }

    std::unique_ptr<FtpServer> server;
    CurlFtpClient client;
};

TEST_F(ChannelListUpload, SendsTheEditedBouquetsAfterAskingAboutTheProblemsAndKeepsTheBoxsCopy)
{
    ASSERT_TRUE(window->openFromBox()) << qPrintable(shell.prompts.messages().join(u'\n'));
    EXPECT_EQ(bouquetNames(list()), (QStringList{"Favoriten", "Kinder", ""}));
    // Every lock the window took while fetching was released.
    EXPECT_EQ(shell.locks, shell.unlocks);
    choose("lstBouquets", {1});
    button("cmdSortChannels")->click();
    QString why;
    // The edited list's bytes are kept to compare with what reaches the box.
    const QByteArray edited = list().write(&why).value();

    // The problems are asked about; No sends nothing.
    shell.prompts.clear();
    // An empty list of names means nothing was sent.
    EXPECT_TRUE(window->upload().isEmpty());
    ASSERT_EQ(shell.prompts.prompts().size(), 1u);
    EXPECT_EQ(shell.prompts.prompts()[0].kind, Kind::Question);
    // Only the first 20 characters are compared, with %1 filled by 3, the number of problems.
    EXPECT_TRUE(shell.prompts.prompts()[0].text.startsWith(shell.catalogueText(10838).replace("%1", "3").left(20)));
    EXPECT_TRUE(stores().isEmpty());
    EXPECT_EQ(boxFile("bouquets.xml"), bouquetsBytes);

    // Yes: bouquets.xml goes, services.xml (as the box has it) does not.
    shell.prompts.clear();
    shell.prompts.answer(true);
    // Only bouquets.xml is sent, since services.xml came from the box unchanged.
    EXPECT_EQ(window->upload(), QStringList{"bouquets.xml"});
    EXPECT_EQ(boxFile("bouquets.xml"), edited);
    EXPECT_EQ(boxFile("services.xml"), servicesBytes);
    EXPECT_EQ(stores().size(), 1);
    EXPECT_TRUE(child<QLabel>("lblStatus")->text().contains("bouquets.xml"));
    EXPECT_FALSE(list().isModified());
    EXPECT_EQ(shell.locks, shell.unlocks);
    // The client is disconnected once the upload is done.
    EXPECT_FALSE(client.isConnected());

    // The box's copy was kept before it was replaced.
    const QList<BackupVersion> kept =
        BackupStore(shell.transfers().backupDir).versions(server->host(), u'/' + onBox("bouquets.xml"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testfiles::read(kept[0].path), bouquetsBytes);
    // No working file is left.
    EXPECT_FALSE(QFileInfo::exists(shell.workFile("channels-bouquets.xml")));
}

TEST_F(ChannelListUpload, SendsServicesOnlyWhereTheBoxHasOthers)
{
    // Lists from the disk whose services.xml the box lacks.
    const std::vector<TestService> fewer(services().begin(), services().end() - 1);
    ASSERT_TRUE(server->place(onBox("services.xml"), servicesXml(fewer)));
    open(cleanBouquets());
    EXPECT_EQ(window->upload(), (QStringList{"services.xml", "bouquets.xml"}));
    EXPECT_EQ(boxFile("services.xml"), servicesBytes);
    EXPECT_EQ(boxFile("bouquets.xml"), bouquetsBytes);
    // There is at least one prompt but no question, so no problem needed confirming and the upload
    // went ahead.
    EXPECT_TRUE(shell.prompts.prompts().size() >= 1u);
    for (const auto &p : shell.prompts.prompts())
        EXPECT_NE(p.kind, Kind::Question) << qPrintable(p.text);
    // Once the box has them, an edit sends bouquets.xml alone.
    choose("lstBouquets", {0});
    button("cmdBouquetDown")->click();
    // The box now holds the same services.xml, so the next upload sends bouquets.xml alone.
    EXPECT_EQ(window->upload(), QStringList{"bouquets.xml"});
}
