#include "mainwindowfixture.h"

#include "bootlogo/mediaplayer.h"
#include "lcd/lcdpicture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <exception>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Opening : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        writeConfig();
        start();
        bitmap = path("my picture.bmp");
        testfiles::writeBitmap(bitmap, 60, 32, qRgb(0, 0, 0));
        raw = path("logo-raw");
        testfiles::write(raw, QByteArray(7680, '\0'));
    }

    QString bitmapMessage() const { return text(10111).replace("%1", "60").replace("%2", "32"); }

    QString bitmap;
    QString raw;
};

// Runs body in a forked child that may map extraBytes more than this
// process has mapped now and may take seconds: reading a huge file whole
// then ends the child at once instead of after minutes. Empty when body
// returned true in time, else what went wrong.
std::string runLimited(const std::function<bool()> &body, rlim_t extraBytes, unsigned seconds)
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0)
        return "cannot read this process's size";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit space{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extraBytes, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &space);
        std::signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        bool done = false;
        try {
            done = body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the child threw: %s\n", e.what());
        }
        std::fflush(nullptr);
        _exit(done ? 0 : 1);
    }
    if (child < 0)
        return "cannot fork";
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (clock.elapsed() > qint64(seconds + 10) * 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "the child did not stop in time";
        }
        QThread::msleep(20);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "failed (see its output above)";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "took longer than " + std::to_string(seconds) + " s";
    return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0)
        + " (out of memory?)";
}

} // namespace

TEST_F(Opening, MenuOpenSendsFilesToTheirPage)
{
    prompts.answer(bitmap);
    menuAction(*form, "Datei_öffnen")->trigger();
    EXPECT_EQ(prompts.prompts().at(0).request.filters.value(0).name, "Logo (*.*)");
    EXPECT_EQ(visiblePage(), 1);
    EXPECT_EQ(form->recentFiles().slot(1), bitmap);

    // An Exif JPEG goes to the boot-logo page by its first two bytes.
    testfiles::write(path("exif.jpg"), QByteArray("\xFF\xD8\xFF\xE1\x00\x10" "Exif", 10));
    prompts.answer(path("exif.jpg"));
    menuAction(*form, "Datei_öffnen")->trigger();
    EXPECT_EQ(visiblePage(), 1);

    prompts.clear();
    prompts.answer(raw);
    menuAction(*form, "Datei_öffnen")->trigger();
    EXPECT_EQ(visiblePage(), 0);
    EXPECT_TRUE(lcdPage(*form)->logo().isBlack(0, 0));
    EXPECT_EQ(prompts.messages(), QStringList());
}

TEST_F(Opening, ANameThatDoesNotExistGivesTheLoadErrorAndCreatesNothing)
{
    prompts.answer(path("nothing here"));
    menuAction(*form, "Datei_öffnen")->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{text(10063)});
    EXPECT_EQ(prompts.prompts().back().icon, PromptIcon::Error);
    EXPECT_FALSE(QFileInfo::exists(path("nothing here")));
    EXPECT_EQ(form->recentFiles().slot(1), QString());
}

TEST_F(Opening, PipesFoldersAndHugeFilesNeitherHangNorExhaustMemory)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 6 GB, sparse: reading it whole would end the program.
    const QString huge = path("huge");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(6) << 30));
    }
    const struct { QString file; QStringList messages; } cases[] = {
        {fifo, {text(10063)}},
        {dir.path(), {text(10063)}},
        {huge, {text(10115)}},
    };
    // Within 1 GB more address space and a few seconds: reading the huge
    // file whole, or waiting on the pipe, fails at once.
    const std::string outcome = runLimited(
        [&] {
            bool ok = true;
            const auto check = [&](const QString &what, const QStringList &expected) {
                if (prompts.messages() == expected)
                    return;
                ok = false;
                std::fprintf(stderr, "%s: got \"%s\"\n", qPrintable(what), qPrintable(prompts.messages().join(" | ")));
            };
            for (const auto &c : cases) {
                prompts.clear();
                form->openByContent(c.file);
                check("File_open " + c.file, c.messages);
                prompts.clear();
                lcdPage(*form)->loadLcdLogo(c.file, true);
                check("LCD_load " + c.file, c.messages);
            }
            // Named on the command line, the pipe is refused too.
            prompts.clear();
            start({fifo});
            check(QStringLiteral("the pipe on the command line"), {text(10063)});
            return ok;
        },
        rlim_t(1) << 30, 10);
    EXPECT_EQ(outcome, std::string());
}

TEST_F(Opening, DropsLoadWhereTheyLand)
{
    // A bitmap on logoPicture becomes the LCD logo.
    ASSERT_TRUE(drop(lcdPage(*form)->logoPicture(), {bitmap}));
    EXPECT_EQ(prompts.messages(), QStringList{bitmapMessage()});
    EXPECT_TRUE(lcdPage(*form)->logo().isBlack(119, 63));
    EXPECT_EQ(visiblePage(), 0);

    // The same bitmap on the boot-logo page becomes a boot logo.
    tabStrip(*form)->setActiveTab(1);
    prompts.clear();
    ASSERT_TRUE(drop(bootLogoPage(*form)->bitRateFrame(), {bitmap}));
    EXPECT_EQ(visiblePage(), 1);
    // No tools beside this program: the chain says which ones are missing.
    EXPECT_EQ(prompts.messages(), (QStringList{text(10068).replace("%1", "60").replace("%2", "32"), text(10122),
                                               text(10119)}));
    EXPECT_EQ(form->recentFiles().slot(1), bitmap);

    // A RAW file dropped on the boot-logo page is sent to the LCD page.
    lcdPage(*form)->logo().clear();
    ASSERT_TRUE(drop(bootLogoPage(*form)->bitRateEdit(), {raw}));
    EXPECT_EQ(visiblePage(), 0);
    EXPECT_TRUE(lcdPage(*form)->logo().isBlack(5, 5));
}

// A load while the window is busy (an encoding, a transfer) would start
// inside the running one and share its working files: every way in is
// refused until the work ends, and nothing changes meanwhile.
TEST_F(Opening, NoLoadStartsWhileTheWindowIsBusy)
{
    form->addRecentFile(raw);
    tabStrip(*form)->setActiveTab(1);
    form->lockControls();
    EXPECT_FALSE(drop(bootLogoPage(*form)->bitRateFrame(), {bitmap}));
    EXPECT_FALSE(drop(lcdPage(*form)->logoPicture(), {bitmap}));
    EXPECT_FALSE(drop(form->centralWidget(), {bitmap}, QPoint(2, 229)));
    recentFileAction(*form, 1)->trigger();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(form->recentFiles().slot(1), raw);
    EXPECT_EQ(form->recentFiles().slot(2), QString());
    EXPECT_EQ(visiblePage(), 1);
    EXPECT_FALSE(lcdPage(*form)->logo().isBlack(119, 63));

    form->unlockControls();
    EXPECT_TRUE(drop(lcdPage(*form)->logoPicture(), {bitmap}));
    EXPECT_EQ(form->recentFiles().slot(1), bitmap);
}

TEST_F(Opening, OnlyTheFirstOfSeveralDroppedFilesOpens)
{
    const QString second = path("second");
    testfiles::write(second, QByteArray(7680, char(0xFF)));
    ASSERT_TRUE(drop(lcdPage(*form)->command(3), {raw, second, bitmap}));
    EXPECT_EQ(form->recentFiles().slot(1), raw);
    EXPECT_EQ(form->recentFiles().slot(2), QString());
    EXPECT_TRUE(lcdPage(*form)->logo().isBlack(0, 0));
}

TEST_F(Opening, SomeControlsTakeNoDrops)
{
    tabStrip(*form)->setActiveTab(2);
    EXPECT_FALSE(drop(channelListPage(*form)->command(15), {raw}));
    EXPECT_FALSE(drop(channelListPage(*form), {raw}));
    tabStrip(*form)->setActiveTab(1);
    EXPECT_FALSE(drop(bootLogoPage(*form)->mediaPlayer(), {raw}));
    EXPECT_FALSE(drop(tabStrip(*form), {raw}, QPoint(20, 8)));
    EXPECT_EQ(form->recentFiles().slot(1), QString());

    // The window's own background takes them.
    EXPECT_TRUE(drop(form->centralWidget(), {raw}, QPoint(2, 229)));
    EXPECT_EQ(form->recentFiles().slot(1), raw);
}

TEST_F(Opening, CommandLinePathWithBlankOpensWithAndWithoutQuotes)
{
    for (const QStringList &arguments : {QStringList{'"' + bitmap + '"'}, bitmap.split(' ')}) {
        MainWindowFixture::start(arguments);
        EXPECT_EQ(visiblePage(), 1);
        EXPECT_EQ(form->recentFiles().slot(1), bitmap);
    }
}

TEST_F(Opening, RecentItemsOpenTheirFullPath)
{
    const QString longDir = path(QString(40, 'd'));
    QDir().mkpath(longDir);
    QStringList files;
    for (const char *name : {"D", "C", "B", "A"}) {
        files.prepend(longDir + "/" + name);
        testfiles::write(files.first(), QByteArray(7680, char(0xFF)));
        form->addRecentFile(files.first());
    }
    EXPECT_TRUE(menuAction(*form, "Trennzeichen")->isVisible());
    // The number that is the access key, then at most 47 characters.
    EXPECT_EQ(recentFileAction(*form, 3)->text().size(), 3 + 47);
    recentFileAction(*form, 3)->trigger();   // C
    EXPECT_EQ(form->recentFiles().slot(1), files[2]);
    EXPECT_EQ(form->recentFiles().slot(2), files[0]);
    EXPECT_EQ(form->recentFiles().slot(3), files[1]);
    EXPECT_EQ(form->recentFiles().slot(4), files[2]);

    QFile::remove(files[0]);
    prompts.clear();
    recentFileAction(*form, 2)->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{text(10117)});
    EXPECT_EQ(form->recentFiles().slot(2), files[0]);
}

TEST_F(Opening, AnAmpersandInARecentFileIsShownAsItIs)
{
    const QString file = path("Tom & Jerry.raw");
    testfiles::write(file, QByteArray(7680, char(0xFF)));
    form->addRecentFile(file);
    // The menu shows "&&" as one "&" and underlines nothing.
    EXPECT_EQ(recentFileAction(*form, 1)->text(), "&1 " + QString(file).replace("&", "&&"));
    EXPECT_EQ(recentFileAction(*form, 1)->iconText(), "1 " + file);
}

TEST_F(Opening, SeparatorsFollowTheFirstItem)
{
    EXPECT_FALSE(menuAction(*form, "Trennzeichen")->isVisible());
    EXPECT_FALSE(menuAction(*form, "Trennzeichen2")->isVisible());
    form->addRecentFile(raw);
    EXPECT_TRUE(recentFileAction(*form, 1)->isVisible());
    EXPECT_FALSE(recentFileAction(*form, 2)->isVisible());
    EXPECT_TRUE(menuAction(*form, "Trennzeichen")->isVisible());
    EXPECT_TRUE(menuAction(*form, "Trennzeichen2")->isVisible());
}
