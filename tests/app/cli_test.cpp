#include "config/catalogue.h"
#include "support/testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode;
    QString out;
    QString err;
};

Outcome marlune(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");   // no display needed at all
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARLUNE_PROGRAM_DIR "/Marlune"), arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(CommandLine, LcdConvertsToRawOrBitmapByTheOutputName)
{
    QTemporaryDir dir;
    QImage picture(240, 64, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(dir.filePath("in.bmp"), "BMP"));

    const Outcome toRaw = marlune({"--lcd", dir.filePath("in.bmp"), dir.filePath("out")});
    EXPECT_EQ(toRaw.exitCode, 0) << toRaw.err.toStdString();
    EXPECT_EQ(testfiles::read(dir.filePath("out")), QByteArray(7680, '\0'));
    const QString expected = Text_load(10111, 0).replace("%1", "240").replace("%2", "64") + "\r\n" + Text_load(10112, 0);
    EXPECT_EQ(toRaw.err.trimmed(), expected);

    const Outcome toBmp = marlune({"--lcd", dir.filePath("out"), dir.filePath("back.BMP")});
    EXPECT_EQ(toBmp.exitCode, 0);
    EXPECT_TRUE(toBmp.err.isEmpty());
    EXPECT_EQ(QImage(dir.filePath("back.BMP")).size(), QSize(120, 64));
}

TEST(CommandLine, UnloadableInputExitsWithOne)
{
    QTemporaryDir dir;
    const Outcome run = marlune({"--lcd", dir.filePath("missing"), dir.filePath("out")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.trimmed(), Text_load(10063, 0));
    EXPECT_FALSE(QFile::exists(dir.filePath("out")));
}

TEST(CommandLine, HelpVersionAndUsageErrors)
{
    const Outcome help = marlune({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--lcd INPUT OUTPUT"));
    const Outcome version = marlune({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), "Marlune 1.0.0");
    const Outcome missing = marlune({"--lcd", "only-one"});
    EXPECT_EQ(missing.exitCode, 2);
}
