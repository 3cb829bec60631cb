/*
 * Runs the Marlune program headless with --check-channels on channel lists written to a temporary
 * directory, and checks its exit code, standard output and standard error. The first test plants
 * problems into the fixture bouquets and expects exit code 1 with per-bouquet counts, one line per
 * problem and a summary. It then drops those problems and expects exit code 0. The second test
 * feeds wrong usage and files that are no channel lists, and expects exit code 2 with a message on
 * standard error only.
 */
#include "channelfixtures.h"

#include "support/processrun.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace channelfixtures;

namespace {

// The program path is the compile-time MARLUNE_PROGRAM_DIR literal joined with "/Marlune", and
// testprocess::headless wraps the arguments.
testprocess::Run marlune(const QStringList &arguments)
{
    return testprocess::run(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), testprocess::headless(arguments));
}

} // namespace

TEST(CheckChannels, ListsTheBouquetsAndTheProblemsAndExitsByWhatItFound)
{
    QTemporaryDir dir;
    const Flavour flavour{ZapitGeneration::LongNames, "ISO-8859-1"};
    const QString services = dir.filePath("services.xml");
    const QString bouquets = dir.filePath("bouquets.xml");
    ASSERT_TRUE(testfiles::write(services, bytes(servicesText(flavour), flavour)));
    // A twin and a bouquet without a name beside the fixture's dangling ORF1.
    QString problems = bouquetsText(flavour);
    // Inserts a second ZDF line just before the end of the bouquet that precedes "Österreich".
    // That makes it the fourth channel of Favoriten and a twin of one further up.
    problems.replace("\t</Bouquet>\n\t<Bouquet name=\"Österreich\"",
                     channelLine(flavour.generation, "6d66", "ZDF", "0437", "0001")
                         + "\t</Bouquet>\n\t<Bouquet name=\"Österreich\"");
    // Only the single-quoted 'Leer' attribute is matched, so the third bouquet loses its name and
    // is later reported by position as "Bouquet 3".
    problems.replace("name='Leer'", "name=''");
    ASSERT_TRUE(testfiles::write(bouquets, bytes(problems, flavour)));

    const testprocess::Run found = marlune({"--check-channels", services, bouquets});
    // Exit code 1 means the lists were read but problems were found; standard error is printed
    // only to explain a failure.
    EXPECT_EQ(found.exitCode, 1) << found.err.toStdString();
    // Counts come first in file order, then the problems, then the totals (4 + 1 + 0 = 5
    // channels). The file holds "&amp;" but the report shows the decoded "&".
    EXPECT_EQ(found.out, "Favoriten: 4 channels\n"
                         "Österreich: 1 channels\n"
                         ": 0 channels\n"
                         "Bouquet \"Favoriten\", channel 4: ZDF (6d66:0437:0001) is already further up in the same bouquet.\n"
                         "Bouquet \"Österreich\", channel 1: ORF1 & mehr (32c9:0451:0001) is missing from services.xml.\n"
                         "Bouquet 3 has no name.\n"
                         "3 bouquets, 5 channels, 3 problems\n");
    EXPECT_TRUE(found.err.isEmpty());

    // Without the dangling channel, the twin and the empty name: nothing to say.
    QString clean = bouquetsText(flavour);
    // The removed text must match the fixture's line exactly, extra='kept' included. This starts
    // again from the fixture, so 3 + 1 + 0 channels minus ORF1 leaves 3.
    clean.remove(channelLine(flavour.generation, "32c9", "ORF1 &amp; mehr", "0451", "0001", " extra='kept'"));
    ASSERT_TRUE(testfiles::write(bouquets, bytes(clean, flavour)));
    const testprocess::Run none = marlune({"--check-channels", services, bouquets});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    // Only the summary line is checked; the per-bouquet lines before it are not.
    EXPECT_TRUE(none.out.endsWith("3 bouquets, 3 channels, 0 problems\n")) << none.out.toStdString();
}

TEST(CheckChannels, WrongUsageAndFilesThatAreNoChannelListsExitWithTwo)
{
    QTemporaryDir dir;
    const Flavour flavour{ZapitGeneration::ShortNames, "UTF-8"};
    const QString services = dir.filePath("services.xml");
    const QString bouquets = dir.filePath("bouquets.xml");
    const QString page = dir.filePath("page.html");
    ASSERT_TRUE(testfiles::write(services, bytes(servicesText(flavour), flavour)));
    ASSERT_TRUE(testfiles::write(bouquets, bytes(bouquetsText(flavour), flavour)));
    // The page is well-formed XML with another outermost element, so the run gets past reading and
    // fails on the element check.
    ASSERT_TRUE(testfiles::write(page, "<html><body>not a list</body></html>"));
    // Each case pairs a label, the arguments and a fragment expected on standard error.
    const struct
    {
        const char *what;
        QStringList arguments;
        QString said;
    } cases[] = {
        {"one file", {"--check-channels", services}, "needs SERVICES.xml and BOUQUETS.xml"},
        {"three files", {"--check-channels", services, bouquets, bouquets}, "needs SERVICES.xml and BOUQUETS.xml"},
        {"a box option", {"--check-channels", services, bouquets, "--quiet"}, "does not apply"},
        {"a missing file", {"--check-channels", dir.filePath("none.xml"), bouquets}, "cannot read"},
        {"the files swapped", {"--check-channels", bouquets, services},
         "The file is a list of bouquets (bouquets.xml), not a list of services (services.xml)."},
        {"another kind of XML", {"--check-channels", services, page}, "its outermost element is <html>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const testprocess::Run run = marlune(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        // A refused run prints nothing to standard output, not even a partial count.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}
