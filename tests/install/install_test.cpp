// cmake --install into a temporary prefix gives a complete, working program.
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Outcome = testprocess::Run;

// No display: the command-line modes must not need one.
Outcome run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    // An inherited DESTDIR is removed so that cmake --install writes into the prefix itself, where
    // the checks below look, and not below a staging root.
    testprocess::Options options = testprocess::headless(arguments);
    options.unset = {QStringLiteral("DESTDIR")};
    options.set = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}};
    // With merged output, out holds the error output too; that is why the Tessel version check
    // below uses contains rather than equality.
    options.mergeOutput = true;
    options.timeoutMs = timeoutMs;
    return testprocess::run(program, options);
}

// A folder can carry the execute bit as well, so isFile is required alongside isExecutable.
bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

TEST(Install, PrefixHoldsAWorkingProgramWithMenuEntriesAndIcons)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        GTEST_SKIP() << "cmake is not installed";

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A blank in the prefix: the commands and the menu entries must quote.
    const QString prefix = temp.filePath("my prefix");
    // Five minutes for the install, against the default of one minute for the program runs.
    const Outcome install = run(cmake, {"--install", MARLUNE_BINARY_DIR, "--prefix", prefix}, 300000);
    ASSERT_EQ(install.exitCode, 0) << install;

    // Programs go to lib/marlune and the commands that start them to bin; Tessel is expected only
    // when the build has it.
    QStringList programs = {"Marlune", "bmp2jpg", "djpeg", "mpeg2enc"};
    QStringList commands = {"marlune"};
    if (MARLUNE_HAVE_TESSEL) {
        programs << "Tessel";
        commands << "tessel";
    }
    for (const QString &program : programs)
        EXPECT_TRUE(isExecutableFile(prefix + "/lib/marlune/" + program)) << program.toStdString();
    // A missing file also reports size 0, so this one check fails on both an absent and an empty
    // file.
    for (const char *readme : {"Readme_Deutsch.txt", "Readme_English.txt", "Czytaj_polski.txt", "marlune.installed"})
        EXPECT_GT(QFileInfo(prefix + "/lib/marlune/" + readme).size(), 0) << readme;
    // Debian wants the licence statement of every package in this place.
    const QString copyright = QString::fromUtf8(testfiles::read(prefix + "/share/doc/marlune/copyright"));
    EXPECT_TRUE(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(copyright.contains("\nUpstream-Name: Marlune\n"));
    EXPECT_TRUE(copyright.contains("\nFiles: lib/marlune/djpeg\n")) << "the copied decoder needs its own licence";
    for (const QString &command : commands) {
        EXPECT_TRUE(isExecutableFile(prefix + "/bin/" + command)) << command.toStdString();
        EXPECT_TRUE(QFileInfo(prefix + "/share/icons/hicolor/scalable/apps/" + command + ".svg").isFile());
        // A picture that cannot be loaded gives a null image of size 0 x 0, so a missing icon
        // fails the size comparison too.
        for (int size : {16, 32, 48, 256}) {
            const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(prefix).arg(size).arg(command));
            EXPECT_EQ(icon.size(), QSize(size, size)) << command.toStdString() << ' ' << size;
        }
    }

    // The installed command, from a folder of its own.
    const Outcome version = run(prefix + "/bin/marlune", {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version;
    // trimmed drops the line end, so the output must be exactly the name and the three version
    // numbers.
    EXPECT_EQ(version.out.trimmed(),
              QStringLiteral("Marlune %1.%2.%3").arg(MARLUNE_VERSION_MAJOR).arg(MARLUNE_VERSION_MINOR).arg(MARLUNE_VERSION_PATCH));

    // The help speaks of the command the user typed.
    const Outcome help = run(prefix + "/bin/marlune", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help;
    EXPECT_TRUE(help.out.startsWith("Usage: marlune [FILE]\n")) << help;
    if (MARLUNE_HAVE_TESSEL) {
        const Outcome tessel = run(prefix + "/bin/tessel", {"--help"});
        EXPECT_EQ(tessel.exitCode, 0) << tessel;
        EXPECT_TRUE(tessel.out.contains("Usage: tessel\n")) << tessel;
        const Outcome tesselVersion = run(prefix + "/bin/tessel", {"--version"});
        EXPECT_EQ(tesselVersion.exitCode, 0) << tesselVersion;
        // (the output holds Qt's own notes on the error output too)
        EXPECT_TRUE(tesselVersion.out.contains(QStringLiteral("Tessel %1.%2.%3\n")
                      .arg(MARLUNE_VERSION_MAJOR).arg(MARLUNE_VERSION_MINOR).arg(MARLUNE_VERSION_PATCH))) << tesselVersion;
    }
    // What a Debian package and a software centre look for.
    for (const QString &command : commands) {
        EXPECT_GT(QFileInfo(prefix + "/share/man/man1/" + command + ".1.gz").size(), 0) << command.toStdString();
        EXPECT_GT(QFileInfo(prefix + "/share/bash-completion/completions/" + command).size(), 0) << command.toStdString();
    }
    EXPECT_GT(QFileInfo(prefix + "/share/doc/marlune/changelog.gz").size(), 0);
    EXPECT_GT(QFileInfo(prefix + "/share/metainfo/org.example.marlune.metainfo.xml").size(), 0);

    // 120 x 64 pixels, all white except a black one at (0, 0); the RAW logo holds one byte per
    // pixel (120 * 64 = 7680), so byte 0 must be 0x00 for the black pixel and byte 1 0xFF for its
    // white neighbour.
    QImage picture(120, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(picture.save(temp.filePath("in.bmp"), "BMP"));
    const Outcome lcd = run(prefix + "/bin/marlune", {"--lcd", temp.filePath("in.bmp"), temp.filePath("out.raw")});
    EXPECT_EQ(lcd.exitCode, 0) << lcd;
    const QByteArray raw = testfiles::read(temp.filePath("out.raw"));
    ASSERT_EQ(raw.size(), 7680);
    EXPECT_EQ(uchar(raw[0]), 0x00);
    EXPECT_EQ(uchar(raw[1]), 0xFF);

    // Unlike a missing cmake, which skips the test, a missing validator fails it.
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate is missing (package desktop-file-utils)";
    for (const QString &command : commands) {
        const QString entry = prefix + "/share/applications/" + command + ".desktop";
        ASSERT_TRUE(QFileInfo(entry).isFile()) << entry.toStdString();
        const Outcome check = run(validate, {entry});
        EXPECT_EQ(check.exitCode, 0) << check;
        // Exit code 0 is not enough: any mention of "error" in the merged output fails the entry
        // as well.
        EXPECT_FALSE(check.out.contains("error", Qt::CaseInsensitive)) << check.out.toStdString();
        const QString text = QString::fromUtf8(testfiles::read(entry));
        // The prefix contains a blank ("my prefix"), so Exec must quote the full path to the
        // command.
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"%1/bin/%2\"").arg(prefix, command))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=%1\n").arg(command)));
    }
    // Only the main program's entry is checked for the file types it opens.
    const QString marlune = QString::fromUtf8(testfiles::read(prefix + "/share/applications/marlune.desktop"));
    EXPECT_TRUE(marlune.contains("\nMimeType=video/mpeg;image/jpeg;image/gif;image/bmp;image/png;image/webp;\n"));
}
