// The fuzz targets' starting inputs, checked in the ordinary test run: the
// palette-pair target fuzzes only where its inputs skip the slow log.
#include "fuzzcorpus.h"
#include "support/testfiles.h"
#include "tesselpairinput.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A pair this short draws with its log in a few milliseconds.
constexpr qint64 QuickLogBytes = 1024;

TEST(FuzzCorpus, PalettePairInputsTakeTheQuickPathExceptShortOnes)
{
    QTemporaryDir out;
    ASSERT_TRUE(Fuzz_corpus_write(out.path()));
    const QDir pairs(out.filePath(QStringLiteral("tesselpair_fuzz")));
    const QStringList names = pairs.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    int quick = 0;
    int logged = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = testfiles::read(pairs.filePath(name));
        ASSERT_FALSE(bytes.isEmpty());
        if (Pair_input_writes_log(std::uint8_t(bytes.at(0)))) {
            ++logged;
            EXPECT_LE(bytes.size(), QuickLogBytes) << "a large input on the log's path";
        } else {
            ++quick;
        }
    }
    EXPECT_GE(quick, logged);
    // The log's path stays covered.
    EXPECT_GT(logged, 0);
}

} // namespace
