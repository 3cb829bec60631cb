// The fuzz targets' starting inputs, checked in the ordinary test run: the
// palette-pair target fuzzes only where its inputs skip the slow log.
#include "fuzzcorpus.h"
#include "support/testfiles.h"
#include "tesselpairinput.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FuzzCorpus, PalettePairInputsTakeTheQuickPath)
{
    QTemporaryDir out;
    ASSERT_TRUE(writeFuzzCorpus(out.path()));
    const QDir pairs(out.filePath(QStringLiteral("tesselpair_fuzz")));
    const QStringList names = pairs.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    // Inputs grown from a start on the log's path mostly stay on it, and
    // the log takes seconds for any input, however short.
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = testfiles::read(pairs.filePath(name));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(inputWritesLog(std::uint8_t(bytes.at(0))));
    }
}

} // namespace
