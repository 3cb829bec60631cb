/*
 * Tests the reading, byte-preserving writing and editing of bouquet and service lists over the
 * fixture flavours. Helpers parse fixture bytes and write lists, recording any refusal as a test
 * failure with its reason. Most tests take the expected output as the fixture text with just the
 * edited lines replaced, then read the written bytes again and compare them with the list in
 * memory. Others cover undo and redo across many steps, characters an encoding cannot hold, the
 * problems a list can have, refused files with their reasons, random edits and randomly damaged
 * files.
 */
#include "channelfixtures.h"

#include "channels/channellist.h"
#include "base/catalogue.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

using namespace channelfixtures;

namespace {

// Each generation in each encoding, then one Latin-1 long-names and one UTF-8 short-names flavour
// with CRLF line ends; tests pick single flavours by index, for example Flavours[5] for the short,
// CRLF one.
const Flavour Flavours[] = {
    {ZapitGeneration::LongNames, "ISO-8859-1"},
    {ZapitGeneration::LongNames, "UTF-8"},
    {ZapitGeneration::ShortNames, "ISO-8859-1"},
    {ZapitGeneration::ShortNames, "UTF-8"},
    {ZapitGeneration::LongNames, "ISO-8859-1", true},
    {ZapitGeneration::ShortNames, "UTF-8", true},
};

// Passed to write, read and describeChannelProblem where a test compares the reason with whole
// English sentences; the plain calls use catalogueText with 0 instead.
class EnglishTexts : public Texts
{
public:
    QString catalogueText(int id) const override { return ::catalogueText(id, 1000); }
};

BouquetList bouquetsOf(const Flavour &flavour)
{
    QString why;
    // A refusal is recorded with its reason through ADD_FAILURE, which does not end the test.
    std::optional<BouquetList> list = BouquetList::read(bytes(bouquetsText(flavour), flavour), &why);
    if (!list)
        ADD_FAILURE() << why.toStdString();
    return std::move(*list);
}

ServiceList servicesOf(const Flavour &flavour)
{
    QString why;
    std::optional<ServiceList> list = ServiceList::read(bytes(servicesText(flavour), flavour), &why);
    if (!list)
        ADD_FAILURE() << why.toStdString();
    return std::move(*list);
}

QByteArray written(const BouquetList &list)
{
    QString why;
    const std::optional<QByteArray> out = list.write(&why);
    if (!out)
        ADD_FAILURE() << why.toStdString();
    // A refused write gives empty bytes after recording the reason, so the comparison that follows
    // fails as well.
    return out.value_or(QByteArray());
}

// The catalogue text's words before its first placeholder.
QString opening(int id)
{
    // With no "%1" in the text indexOf gives -1 and left(-1) returns the whole text. Comparing
    // reasons by their opening words keeps the filled-in details out of the check.
    const QString text = catalogueText(id, 0);
    return text.left(text.indexOf(QLatin1String("%1")));
}

} // namespace

TEST(ChannelLists, ReadTheBouquetsAndServicesOfEveryGenerationAndEncoding)
{
    for (const Flavour &flavour : Flavours) {
        SCOPED_TRACE(flavour.label());
        const BouquetList list = bouquetsOf(flavour);
        EXPECT_EQ(list.generation(), flavour.generation);
        EXPECT_EQ(list.encoding(), QLatin1String(flavour.encoding));
        const std::vector<Bouquet> &bouquets = list.bouquets();
        ASSERT_EQ(bouquets.size(), 3u);
        EXPECT_EQ(bouquets[0].name, "Favoriten");
        EXPECT_EQ(bouquets[1].name, "Österreich");
        EXPECT_EQ(bouquets[2].name, "Leer");
        EXPECT_FALSE(bouquets[0].hidden);
        EXPECT_TRUE(bouquets[1].hidden);
        EXPECT_FALSE(bouquets[1].locked);
        ASSERT_EQ(bouquets[0].channels.size(), 3u);
        EXPECT_EQ(bouquets[0].channels[2].name, "BR Süd");
        // ChannelKey is {sid, tsid, onid}; the short generation writes the tsid as "443", yet it
        // reads back as 0x0443.
        EXPECT_EQ(bouquets[0].channels[2].key, (ChannelKey{0x2ee3, 0x0443, 0x0001}));
        ASSERT_EQ(bouquets[1].channels.size(), 1u);
        // The escaped ampersand of the fixture comes back decoded.
        EXPECT_EQ(bouquets[1].channels[0].name, "ORF1 & mehr");
        EXPECT_TRUE(bouquets[2].channels.empty());

        const ServiceList services = servicesOf(flavour);
        EXPECT_EQ(services.generation(), flavour.generation);
        // Four satellite services and one cable service.
        ASSERT_EQ(services.services().size(), 5u);
        const Service *br = services.find({0x2ee3, 0x0443, 0x0001});
        ASSERT_NE(br, nullptr);
        EXPECT_EQ(br->name, "Bayerisches Fernsehen Süd");
        // position is the name of the enclosing sat or cable element.
        EXPECT_EQ(br->position, "Astra 19.2°E");
        EXPECT_EQ(br->serviceType, 1);
        EXPECT_FALSE(br->transponder.isEmpty());
        const Service *cable = services.find({0x0010, 0x0001, 0x0085});
        ASSERT_NE(cable, nullptr);
        EXPECT_EQ(cable->name, "Kölner Lokal");
        EXPECT_EQ(cable->position, "Kabel");
        EXPECT_EQ(cable->transponder, "0001"); // no frequency: the id
        // The right sid with the wrong tsid finds nothing, so find matches all three parts of the
        // key.
        EXPECT_EQ(services.find({0x2ee3, 0x0441, 0x0001}), nullptr);
        // bytes() hands back exactly what was read.
        EXPECT_EQ(services.bytes(), bytes(servicesText(flavour), flavour));
    }
}

TEST(ChannelLists, WritingWithoutAChangeGivesTheBytesThatWereRead)
{
    for (const Flavour &flavour : Flavours) {
        SCOPED_TRACE(flavour.label());
        const QByteArray original = bytes(bouquetsText(flavour), flavour);
        BouquetList list = bouquetsOf(flavour);
        EXPECT_EQ(written(list), original);
        EXPECT_FALSE(list.isModified());
        // After two edits and two undos the list must give the read bytes again and count as
        // unmodified, so isModified compares against the state that was read.
        list.moveChannels(0, {0}, 2);
        list.renameBouquet(1, QStringLiteral("Schweiz"));
        EXPECT_NE(written(list), original);
        EXPECT_TRUE(list.isModified());
        list.undo();
        list.undo();
        EXPECT_EQ(written(list), original);
        EXPECT_FALSE(list.isModified());
    }
    // Whatever else a file holds stays: a byte-order mark, a document type,
    // CDATA, a '>' inside a value, no final line end, <zapit/> on its own.
    const QByteArray odd = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE zapit [ <!ENTITY x \"y\"> ]>"
                           "<zapit  ><Bouquet name=\"a>b\" hidden=\"0\" locked=\"0\"><![CDATA[<S i=\"1\"/>]]>"
                           "<channel serviceID=\"1\" name=\"&x;\" tsid=\"2\" onid=\"3\"/></Bouquet></zapit>";
    const std::optional<BouquetList> oddList = BouquetList::read(odd, nullptr);
    ASSERT_TRUE(oddList);
    EXPECT_EQ(written(*oddList), odd);
    EXPECT_EQ(oddList->bouquets().at(0).name, "a>b");
    // "&x;" expands to the entity's "y", and the first channel is the channel element after the
    // CDATA.
    EXPECT_EQ(oddList->bouquets().at(0).channels.at(0).name, "y");
}

// Each edit against the file as it should then be, written out: only the
// lines of the touched elements differ.
TEST(ChannelLists, EachEditChangesOnlyTheBytesOfItsElements)
{
    // One long-names Latin-1 flavour with LF and one short-names UTF-8 flavour with CRLF.
    for (const Flavour &flavour : {Flavours[0], Flavours[5]}) {
        SCOPED_TRACE(flavour.label());
        const ZapitGeneration g = flavour.generation;
        const QString erste = channelLine(g, "6dca", "Das Erste", "0441", "0001");
        const QString zdf = channelLine(g, "6d66", "ZDF", "0437", "0001");
        const QString comment = "\t\t<!-- Nachrichten -->\n";
        const QString br = channelLine(g, "2ee3", "BR Süd", "0443", "0001");
        const QString favourites = "\t<Bouquet name=\"Favoriten\" hidden=\"0\" locked=\"0\" epg=\"x\">\n" + erste + zdf
            + comment + br + "\t</Bouquet>\n";
        const QString austria = "\t<Bouquet name=\"Österreich\" hidden=\"1\">\n"
            + channelLine(g, "32c9", "ORF1 &amp; mehr", "0451", "0001", " extra='kept'") + "\t\t<unknown a=\"1\"/>\n"
            + "\t</Bouquet>\n";
        // Services from the same flavour, so added channels and the sort keys match the file's
        // generation.
        const ServiceList services = servicesOf(flavour);
        const Service muenchen = *services.find({0x1234, 0x0443, 0x0001});
        const Service zdfService = *services.find({0x6d66, 0x0437, 0x0001});

        const struct
        {
            const char *what;
            std::function<void(BouquetList &)> edit;
            QString before;
            QString after;
        } cases[] = {
            {"a channel moved up takes its line along", [](BouquetList &l) { l.moveChannels(0, {1}, 0); },
             erste + zdf, zdf + erste},
            {"a channel moved to the end passes the comment", [](BouquetList &l) { l.moveChannels(0, {0}, 2); },
             erste + zdf + comment + br, zdf + comment + br + erste},
            {"two channels moved keep their order", [](BouquetList &l) { l.moveChannels(0, {2, 0}, 1); },
             erste + zdf + comment + br, zdf + erste + br + comment},
            {"a bouquet moved takes its channels", [](BouquetList &l) { l.moveBouquet(1, 0); },
             favourites + austria, austria + favourites},
            {"a rename writes the value escaped", [](BouquetList &l) { l.renameBouquet(0, "Kinder & \"Jugend\" <3"); },
             "name=\"Favoriten\"", "name=\"Kinder &amp; &quot;Jugend&quot; &lt;3\""},
            {"a rename keeps single quotes", [](BouquetList &l) { l.renameBouquet(2, "Tom's"); },
             "name='Leer'", "name='Tom&apos;s'"},
            {"hiding changes the value", [](BouquetList &l) { l.setHidden(0, true); },
             "name=\"Favoriten\" hidden=\"0\"", "name=\"Favoriten\" hidden=\"1\""},
            {"locking adds a missing attribute after the last", [](BouquetList &l) { l.setLocked(1, true); },
             "hidden=\"1\">", "hidden=\"1\" locked=\"1\">"},
            {"channels removed take their lines", [](BouquetList &l) { l.removeChannels(0, {2, 0}); },
             erste + zdf + comment + br, zdf + comment},
            {"a service added is written in the file's generation",
             [&](BouquetList &l) { l.addChannels(0, 1, {muenchen}); }, erste + zdf,
             erste + channelLine(g, "1234", "Münchner TV", "0443", "0001") + zdf},
            {"a channel added to an empty bouquet opens it", [&](BouquetList &l) { l.addChannels(2, 0, {zdfService}); },
             "\t<Bouquet name='Leer' hidden='0' locked='0'/>\n",
             "\t<Bouquet name='Leer' hidden='0' locked='0'>\n" + zdf + "\t</Bouquet>\n"},
            {"a new bouquet", [](BouquetList &l) { l.addBouquet(1, "Neu"); }, favourites + austria,
             favourites + "\t<Bouquet name=\"Neu\" hidden=\"0\" locked=\"0\">\n\t</Bouquet>\n" + austria},
            {"a new bouquet at the end", [](BouquetList &l) { l.addBouquet(3, "Neu"); }, "locked='0'/>\n",
             "locked='0'/>\n\t<Bouquet name=\"Neu\" hidden=\"0\" locked=\"0\">\n\t</Bouquet>\n"},
            {"a bouquet removed takes its lines", [](BouquetList &l) { l.removeBouquet(1); }, favourites + austria,
             favourites},
            {"sorting by the services' names keeps the comment's place",
             [&](BouquetList &l) { l.sortChannels(0, services); }, erste + zdf + comment + br,
             br + erste + comment + zdf},
        };
        const QString original = bouquetsText(flavour);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            // Each before text must occur exactly once, or the replace below would change more
            // than the edited element.
            ASSERT_EQ(original.count(c.before), 1);
            BouquetList list = bouquetsOf(flavour);
            c.edit(list);
            EXPECT_TRUE(list.canUndo());
            QString expected = original;
            expected.replace(c.before, c.after);
            EXPECT_EQ(written(list), bytes(expected, flavour));
            // Read again, the edit is what it meant.
            const std::optional<BouquetList> again = BouquetList::read(written(list), nullptr);
            ASSERT_TRUE(again);
            for (size_t b = 0; b < list.bouquets().size(); ++b) {
                EXPECT_EQ(again->bouquets()[b].name, list.bouquets()[b].name);
                EXPECT_EQ(again->bouquets()[b].hidden, list.bouquets()[b].hidden);
                EXPECT_EQ(again->bouquets()[b].locked, list.bouquets()[b].locked);
                EXPECT_EQ(again->bouquets()[b].channels.size(), list.bouquets()[b].channels.size());
            }
        }
    }
}

// Each call here leaves the list as it was: the same index, the first two channels moved to where
// they already are, the same name, a bouquet already hidden, an absent locked set to false, empty
// index lists, and a sort of a bouquet with a single channel. None may become an undo step.
TEST(ChannelLists, EditsThatChangeNothingAreNoSteps)
{
    const Flavour flavour = Flavours[0];
    BouquetList list = bouquetsOf(flavour);
    list.moveBouquet(1, 1);
    list.moveChannels(0, {1, 0}, 0);
    list.renameBouquet(0, QStringLiteral("Favoriten"));
    list.setHidden(1, true);
    list.setLocked(1, false);
    list.removeChannels(0, {});
    list.addChannels(0, 0, {});
    list.sortChannels(1, servicesOf(flavour));
    EXPECT_FALSE(list.canUndo());
    EXPECT_FALSE(list.isModified());
}

TEST(ChannelLists, UndoAndRedoRestoreTheBytesOverManySteps)
{
    // The short-names UTF-8 flavour.
    const Flavour flavour = Flavours[3];
    const QByteArray original = bytes(bouquetsText(flavour), flavour);
    BouquetList list = bouquetsOf(flavour);
    const ServiceList services = servicesOf(flavour);
    list.addBouquet(0, QStringLiteral("Neu"));
    list.addChannels(0, 0, services.services());
    list.sortChannels(0, services);
    list.removeBouquet(2);
    // The indices cycle over the first three bouquets with alternating values, so some calls
    // repeat the state they find and add no step.
    for (int i = 0; i < 150; ++i)
        list.setLocked(i % 3, i % 2 == 0);
    const QByteArray edited = written(list);
    // From here the edited state counts as saved, so undoing away from it must count as modified
    // even where the bytes equal the read file.
    list.markSaved();
    EXPECT_FALSE(list.isModified());
    int steps = 0;
    while (list.canUndo()) {
        list.undo();
        ++steps;
    }
    // The history has to hold at least this many steps for the undo to reach the read bytes.
    EXPECT_GE(steps, 100);
    EXPECT_TRUE(list.isModified());
    EXPECT_EQ(written(list), original);
    while (list.canRedo())
        list.redo();
    EXPECT_EQ(written(list), edited);
    EXPECT_FALSE(list.isModified());

    // A new edit after an undo drops the steps that were undone.
    list.undo();
    // A fresh edit after an undo must empty the redo list.
    list.renameBouquet(1, QStringLiteral("Anders"));
    EXPECT_FALSE(list.canRedo());
}

// Latin-1 has no euro sign and no Ł, so each edit below must make write refuse, naming the
// character and the encoding, rather than encode a question mark; the same edit in UTF-8 must be
// written.
TEST(ChannelLists, ACharacterTheEncodingCannotHoldIsRefusedNeverWrittenAsAQuestionMark)
{
    const Flavour latin1 = Flavours[0];
    const Flavour utf8 = Flavours[1];
    Service lodz;
    lodz.key = {0x0abc, 0x0441, 0x0001};
    lodz.name = QStringLiteral("TVP Łódź");
    const struct
    {
        const char *what;
        std::function<void(BouquetList &)> edit;
        QString bad;
    } cases[] = {
        {"a euro sign in a bouquet's name", [](BouquetList &l) { l.renameBouquet(0, QStringLiteral("Sport €")); },
         QStringLiteral("€")},
        {"a new bouquet", [](BouquetList &l) { l.addBouquet(0, QStringLiteral("Łódź")); }, QStringLiteral("Ł")},
        {"a channel from a service", [&](BouquetList &l) { l.addChannels(0, 0, {lodz}); }, QStringLiteral("Ł")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BouquetList list = bouquetsOf(latin1);
        c.edit(list);
        QString why;
        EXPECT_FALSE(list.write(&why));
        EXPECT_TRUE(why.contains(c.bad)) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("ISO-8859-1"))) << why.toStdString();
        // With English texts the reason is a sentence that begins "The name".
        EXPECT_TRUE(list.write(&why, EnglishTexts()) == std::nullopt);
        EXPECT_TRUE(why.startsWith(QLatin1String("The name"))) << why.toStdString();
        // One undo removes the edit, and the bytes are the fixture's again.
        list.undo();
        EXPECT_EQ(written(list), bytes(bouquetsText(latin1), latin1));

        BouquetList wide = bouquetsOf(utf8);
        c.edit(wide);
        EXPECT_TRUE(written(wide).contains(c.bad.toUtf8()));
    }
}

TEST(ChannelLists, ProblemsAreADanglingChannelATwinAndAnEmptyName)
{
    // One Latin-1 long-names and one UTF-8 short-names flavour.
    for (const Flavour &flavour : {Flavours[0], Flavours[3]}) {
        SCOPED_TRACE(flavour.label());
        const ServiceList services = servicesOf(flavour);
        BouquetList list = bouquetsOf(flavour);
        using Kind = ChannelProblem::Kind;
        auto kinds = [&] {
            std::vector<std::tuple<Kind, int, int>> found;
            for (const ChannelProblem &p : findChannelProblems(list, services))
                found.emplace_back(p.kind, p.bouquet, p.channel);
            return found;
        };
        // ORF1 is in no services.xml of the fixtures.
        EXPECT_EQ(kinds(), (std::vector<std::tuple<Kind, int, int>>{{Kind::MissingService, 1, 0}}));
        // Das Erste appended at index 3 while it already sits at index 0; the later copy is the
        // one reported.
        list.addChannels(0, 3, {*services.find({0x6dca, 0x0441, 0x0001})});
        // A name of a single space counts as empty.
        list.renameBouquet(2, QStringLiteral(" "));
        // Problems come by bouquet and then channel, and a bouquet-wide problem carries channel
        // -1.
        EXPECT_EQ(kinds(), (std::vector<std::tuple<Kind, int, int>>{{Kind::DuplicateChannel, 0, 3},
                                                                     {Kind::MissingService, 1, 0},
                                                                     {Kind::EmptyBouquetName, 2, -1}}));
        const std::vector<ChannelProblem> problems = findChannelProblems(list, services);
        // Bouquets and channels are counted from 1 in the text, so index 3 reads "channel 4", and
        // the key is shown as three four-digit hex ids.
        EXPECT_EQ(describeChannelProblem(problems[0], list, EnglishTexts()),
                  "Bouquet \"Favoriten\", channel 4: Das Erste (6dca:0441:0001) is already further up in the same bouquet.");
        EXPECT_EQ(describeChannelProblem(problems[1], list, EnglishTexts()),
                  "Bouquet \"Österreich\", channel 1: ORF1 & mehr (32c9:0451:0001) is missing from services.xml.");
        // Bouquet index 2 with its empty name is shown as "Bouquet 3".
        EXPECT_EQ(describeChannelProblem(problems[2], list, EnglishTexts()), "Bouquet 3 has no name.");
    }
}

TEST(ChannelLists, FilesThatAreNoChannelListOfTheirKindAreRefusedWithAReason)
{
    const Flavour flavour = Flavours[1];
    const QByteArray bouquets = bytes(bouquetsText(flavour), flavour);
    const QByteArray services = bytes(servicesText(flavour), flavour);
    // Chooses the reader that each case is fed to.
    enum Reader { Services, Bouquets };
    const struct
    {
        const char *what;
        QByteArray bytes;
        Reader reader;
        int text;
    } cases[] = {
        {"no XML at all", "services.xml\x01\x02 not markup", Services, 10860},
        {"an empty file", "", Bouquets, 10860},
        {"cut short", bouquets.left(bouquets.size() / 2), Bouquets, 10860},
        {"a quote missing", "<zapit><Bouquet name=\"a></Bouquet></zapit>", Bouquets, 10860},
        {"another kind of XML", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", Bouquets, 10861},
        {"another kind of XML as services", "<rss version=\"2.0\"/>", Services, 10861},
        {"a services file as bouquets", services, Bouquets, 10863},
        {"a bouquets file as services", bouquets, Services, 10862},
        {"an encoding of another family",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<zapit/>\n", Bouquets, 10864},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        const bool read = c.reader == Services ? bool(ServiceList::read(c.bytes, &why))
                                               : bool(BouquetList::read(c.bytes, &why));
        EXPECT_FALSE(read);
        EXPECT_TRUE(why.startsWith(opening(c.text))) << why.toStdString();
    }
    QString why;
    EXPECT_FALSE(BouquetList::read("<html/>", &why, EnglishTexts()));
    // In full, the English reason names the outermost element found and the one expected.
    EXPECT_EQ(why, "The file is not a Neutrino channel list: its outermost element is <html>, not <zapit>.");
}

// Without a channel to copy, a new one is indented one step below its
// bouquet, with the file's line end, in services.xml's generation.
TEST(ChannelLists, AFileWithoutChannelsWritesNewOnesAsItsBouquetsAndServicesSuggest)
{
    const Flavour shortNames{ZapitGeneration::ShortNames, "UTF-8"};
    const ServiceList services = servicesOf(shortNames);
    // A bouquet with no channel, indented two spaces, with CRLF line ends.
    const QByteArray empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zapit>\r\n"
                             "  <Bouquet name=\"A\" hidden=\"0\" locked=\"0\">\r\n  </Bouquet>\r\n</zapit>\r\n";
    std::optional<BouquetList> list = BouquetList::read(empty, nullptr);
    ASSERT_TRUE(list);
    // No channel shows the file's generation, so it reads as long names until the services suggest
    // otherwise.
    EXPECT_EQ(list->generation(), ZapitGeneration::LongNames);
    list->takeGenerationFrom(services);
    EXPECT_EQ(list->generation(), ZapitGeneration::ShortNames);
    list->addChannels(0, 0, {*services.find({0x1234, 0x0443, 0x0001})});
    // The new channel is indented two spaces more than its bouquet, uses CRLF, and here writes the
    // ids with their four digits.
    EXPECT_EQ(written(*list), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zapit>\r\n"
                              "  <Bouquet name=\"A\" hidden=\"0\" locked=\"0\">\r\n"
                              "    <S i=\"1234\" n=\"Münchner TV\" t=\"0443\" on=\"0001\"/>\r\n"
                              "  </Bouquet>\r\n</zapit>\r\n");

    // A file whose channels show the long names keeps them.
    BouquetList longNames = bouquetsOf(Flavours[0]);
    // Channels present in the file win over services.xml's generation.
    longNames.takeGenerationFrom(services);
    EXPECT_EQ(longNames.generation(), ZapitGeneration::LongNames);

    // <zapit/> gets its end tag with its first bouquet.
    std::optional<BouquetList> bare = BouquetList::read("<zapit/>\n", nullptr);
    ASSERT_TRUE(bare);
    bare->addBouquet(0, QStringLiteral("Neu"));
    // With nothing to copy the new bouquet is indented by a tab, and the line end follows the
    // file's "\n".
    EXPECT_EQ(written(*bare), "<zapit>\n\t<Bouquet name=\"Neu\" hidden=\"0\" locked=\"0\">\n\t</Bouquet>\n</zapit>\n");
}

// Many edits in a row, chosen at random but the same each run: after each
// one the file written reads back as the list shows it, and undoing them
// all gives the bytes that were read.
TEST(ChannelLists, RandomEditsAlwaysWriteWhatTheListShowsAndUndoToTheBytesRead)
{
    for (const Flavour &flavour : Flavours) {
        SCOPED_TRACE(flavour.label());
        const QByteArray original = bytes(bouquetsText(flavour), flavour);
        const ServiceList services = servicesOf(flavour);
        BouquetList list = bouquetsOf(flavour);
        // A fixed seed makes the sequence of edits the same on every run.
        std::mt19937 random(38);
        // std::max keeps the modulus at least 1, so below(0) gives 0 instead of dividing by zero.
        auto below = [&](size_t n) { return int(random() % std::max<size_t>(n, 1)); };
        for (int step = 0; step < 300; ++step) {
            const int count = int(list.bouquets().size());
            const int b = below(size_t(count));
            const int channels = count ? int(list.bouquets()[size_t(b)].channels.size()) : 0;
            // With no bouquet left, case 7 is forced so that the next step has a bouquet to work
            // on.
            switch (count ? random() % 9 : 7) {
            case 0: list.moveBouquet(b, below(size_t(count))); break;
            case 1:
                if (channels)
                    list.moveChannels(b, {below(size_t(channels))}, below(size_t(channels)));
                break;
            // below(5) matches the five services of every fixture flavour.
            case 2: list.addChannels(b, below(size_t(channels) + 1), {services.services()[size_t(below(5))]}); break;
            case 3:
                if (channels)
                    list.removeChannels(b, {below(size_t(channels)), below(size_t(channels))});
                break;
            // The characters need escaping in either quote style and Ä tests the encoding; arg
            // replaces %1 with the step number.
            case 4: list.renameBouquet(b, QStringLiteral("Ä&<'\"%1").arg(step)); break;
            case 5: list.setHidden(b, random() % 2); break;
            case 6: list.setLocked(b, random() % 2); break;
            case 7: list.addBouquet(below(size_t(count) + 1), QStringLiteral("Neu %1").arg(step)); break;
            case 8:
                // The last bouquet is never removed; with a single bouquet the step sorts it
                // instead.
                if (count > 1)
                    list.removeBouquet(b);
                else
                    list.sortChannels(b, services);
                break;
            }
            // After every step the written bytes must read back to exactly the bouquets, flags and
            // channels the list shows.
            const std::optional<BouquetList> again = BouquetList::read(written(list), nullptr);
            ASSERT_TRUE(again) << "step " << step;
            ASSERT_EQ(again->bouquets().size(), list.bouquets().size()) << "step " << step;
            for (size_t i = 0; i < list.bouquets().size(); ++i) {
                const Bouquet &shown = list.bouquets()[i];
                const Bouquet &read = again->bouquets()[i];
                ASSERT_EQ(read.name, shown.name) << "step " << step;
                ASSERT_EQ(read.hidden, shown.hidden);
                ASSERT_EQ(read.locked, shown.locked);
                ASSERT_EQ(read.channels.size(), shown.channels.size()) << "step " << step;
                for (size_t c = 0; c < shown.channels.size(); ++c) {
                    ASSERT_EQ(read.channels[c].key, shown.channels[c].key);
                    ASSERT_EQ(read.channels[c].name, shown.channels[c].name);
                }
            }
        }
        while (list.canUndo())
            list.undo();
        // This holds only if the undo history reaches back over every step that changed something.
        EXPECT_EQ(written(list), original);
    }
}

// Damaged files, as a cut-off download or a hand edit leaves them: each is
// either refused with a reason or written back byte for byte, also after
// an edit of every bouquet was undone.
TEST(ChannelLists, DamagedFilesAreRefusedOrKeptByteForByte)
{
    // A fixed seed gives the same damaged files on every run.
    std::mt19937 random(4711);
    // Markup characters that are most likely to break the XML; sizeof markup - 1 leaves out the
    // terminating zero.
    const char markup[] = "<>/\"'=&;!?-[] \r\n\tSa";
    for (const Flavour &flavour : Flavours) {
        SCOPED_TRACE(flavour.label());
        const QByteArray intact = bytes(bouquetsText(flavour), flavour);
        int kept = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray damaged = intact;
            // One to three changes per round: a byte replaced, up to eight bytes removed, or a
            // byte inserted.
            for (int change = 0, changes = 1 + int(random() % 3); change < changes; ++change) {
                const qsizetype at = qsizetype(random() % quint32(damaged.size()));
                switch (random() % 3) {
                case 0: damaged[at] = markup[random() % (sizeof markup - 1)]; break;
                case 1: damaged.remove(at, 1 + qsizetype(random() % 8)); break;
                case 2: damaged.insert(at, markup[random() % (sizeof markup - 1)]); break;
                }
            }
            QString why;
            std::optional<BouquetList> list = BouquetList::read(damaged, &why);
            if (!list) {
                // A refused file must always come with a reason.
                EXPECT_FALSE(why.isEmpty());
                continue;
            }
            ++kept;
            // A file that is accepted must be written back unchanged, and again after toggling
            // locked on every bouquet and undoing all of it.
            ASSERT_EQ(written(*list), damaged) << damaged.toStdString();
            for (int b = 0; b < int(list->bouquets().size()); ++b)
                list->setLocked(b, !list->bouquets()[size_t(b)].locked);
            while (list->canUndo())
                list->undo();
            ASSERT_EQ(written(*list), damaged) << damaged.toStdString();
        }
        // At least one damaged file per flavour has to be accepted, so the byte-for-byte branch is
        // exercised.
        EXPECT_GT(kept, 0);
    }
}
