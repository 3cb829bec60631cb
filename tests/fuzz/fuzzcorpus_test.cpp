// The fuzz targets' starting inputs, checked in the ordinary test run.
#include "fuzzcorpus.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// libFuzzer grows its inputs up to the size of the largest start (4096
// bytes at least); the palette targets' work grows with the input, so
// their starts stay below that.
TEST(FuzzCorpus, PaletteTargetsStartSmall)
{
    QTemporaryDir out;
    ASSERT_TRUE(writeFuzzCorpus(out.path()));
    for (const char *target : {"tesselpair_fuzz", "tessellog_fuzz"}) {
        const QDir starts(out.filePath(QLatin1String(target)));
        const QStringList names = starts.entryList(QDir::Files);
        EXPECT_FALSE(names.isEmpty()) << target;
        for (const QString &name : names) {
            const QByteArray bytes = testfiles::read(starts.filePath(name));
            EXPECT_FALSE(bytes.isEmpty()) << target << ' ' << name.toStdString();
            EXPECT_LE(bytes.size(), 4096) << target << ' ' << name.toStdString();
        }
    }
}

} // namespace
