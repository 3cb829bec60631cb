#include "base/configfile.h"
#include "base/languages.h"
#include "support/fakeconfigplaces.h"
#include "base/passwordscramble.h"
#include "support/testfiles.h"
#include "support/connectionrecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>

namespace {

// Stands in for the desktop's credential store.
class FakePasswordStore : public PasswordStore
{
public:
    bool write(const QString &password) override
    {
        if (!answers)
            return false;
        kept = password;
        return true;
    }
    std::optional<QString> read() override
    {
        ++reads;
        if (!answers)
            return std::nullopt;
        return kept;
    }

    bool answers = true;
    QString kept;
    int reads = 0;
};

const QString kCaption = QStringLiteral("Marlune V1.00");
const QString kDebugCaption = kCaption + QStringLiteral("   DEBUG MODE");

// Everything loadConfig may touch, to see whether it changed.
struct Snapshot
{
    QStringList fields;
    QStringList recent;
    qint16 language;
    bool debug;
    QString caption;
    bool operator==(const Snapshot &o) const
    {
        return fields == o.fields && recent == o.recent && language == o.language && debug == o.debug
            && caption == o.caption;
    }
};

QStringList fieldsOf(const ConnectionSettings &settings)
{
    QStringList values;
    for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i)
        values << settings.field(ConnectionField(i));
    return values;
}

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Values that no file line below holds.
        for (int i = 0; i <= int(ConnectionField::PathSettings3); ++i)
            record.setField(ConnectionField(i), QStringLiteral("before%1").arg(i));
        places.recent = {"old1", "old2", "old3", "old4"};
        places.languageValue = 777;
    }

    QString filePath() const { return dir.filePath(QStringLiteral("marlune.cfg")); }
    void writeLines(const QStringList &lines, const char *lineEnd = "\r\n")
    {
        ASSERT_TRUE(testfiles::write(filePath(), (lines.join(QLatin1String(lineEnd)) + QLatin1String(lineEnd)).toUtf8()));
    }
    Snapshot snapshot() const
    {
        return {fieldsOf(record), places.recent, places.languageValue, places.debug, places.title};
    }
    // A complete file with a value on every line.
    static QStringList fullLines()
    {
        return {"[Marlune]", "IP=127.0.0.7", "UserID=anna", "PW=", "Path=/p/", "PathSettings1=/n/",
                "PathSettings2=/e/", "PathSettings3=/l/", "Datei1=/r1", "Datei2=/r2", "Datei3=/r3",
                "Datei4=/r4", "Sprache=1000", "Debug=True"};
    }

    QTemporaryDir dir;
    ConnectionRecord record;
    FakeConfigPlaces places{record};
    FakePasswordStore *store = new FakePasswordStore;
    ConfigFile config{dir.path(), QStringLiteral("Marlune"), std::unique_ptr<PasswordStore>(store)};
};

TEST_F(ConfigFileTest, SavedFileReadsBackEveryPlace)
{
    // Every printable Latin-1 character and one beyond it: scrambled, the
    // password must still stay on its one line.
    QString password;
    for (char16_t c = 0x20; c <= 0xff; ++c)
        if (c < 0x7f || c >= 0xa0)
            password += QChar(c);
    password += QChar(0x20AC);

    const struct
    {
        const char *name;
        bool storeAnswers;
    } cases[] = {{"credential store keeps the password", true}, {"no store: scrambled in the file", false}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store->answers = c.storeAnswers;
        store->kept.clear();

        ConnectionRecord written;
        written.setIP(QStringLiteral("127.0.0.7"));
        written.setUserID(QStringLiteral("jürgen = ich"));
        written.setPW(password);
        written.setPath(QStringLiteral("/var/ä/"));
        written.setPathSettings1(QStringLiteral("/n/"));
        written.setPathSettings2(QStringLiteral("/e/"));
        written.setPathSettings3(QStringLiteral("/l/"));
        FakeConfigPlaces source(written);
        source.recent = {"/tmp/a b.bmp", "", "C:\\Bilder\\x.raw", "/home/ö/logo-lcd"};
        source.languageValue = 2000;
        source.debug = true;
        config.saveConfig(source);

        const QString passwordLine = QStringLiteral("PW=") + (c.storeAnswers ? QString() : Encrypt(password));
        const QStringList expected = {"[Marlune]", "IP=127.0.0.7", "UserID=jürgen = ich", passwordLine,
                                      "Path=/var/ä/", "PathSettings1=/n/", "PathSettings2=/e/",
                                      "PathSettings3=/l/", "Datei1=/tmp/a b.bmp", "Datei2=",
                                      "Datei3=C:\\Bilder\\x.raw", "Datei4=/home/ö/logo-lcd", "Sprache=2000",
                                      "Debug=True"};
        EXPECT_EQ(testfiles::read(filePath()), (expected.join("\r\n") + "\r\n").toUtf8());
        EXPECT_EQ(store->kept, c.storeAnswers ? password : QString());

        ConnectionRecord readBack;
        FakeConfigPlaces target(readBack);
        target.recent = {"x", "x", "x", "x"};
        config.loadConfig(target);
        EXPECT_EQ(fieldsOf(readBack), fieldsOf(written));
        EXPECT_EQ(target.recent, source.recent);
        EXPECT_EQ(target.recentShown, 1);
        EXPECT_EQ(target.languageValue, 2000);
        EXPECT_TRUE(target.debug);
        EXPECT_EQ(target.title, kDebugCaption);
    }
}

// Two windows on one file: each keeps what the other saved in between,
// except on a line it changed itself (the last one to save wins there);
// the recent files of both stay, the saving window's first.
TEST_F(ConfigFileTest, TwoWindowsKeepEachOthersChanges)
{
    writeLines(fullLines());
    struct Window
    {
        explicit Window(const QString &folder)
            : config(folder, QStringLiteral("Marlune"), std::make_unique<FakePasswordStore>())
        {
            config.loadConfig(places);
        }
        ConnectionRecord record;
        FakeConfigPlaces places{record};
        ConfigFile config;
    };
    const auto open = [&] { return std::make_unique<Window>(dir.path()); };
    const auto first = open();
    const auto second = open();
    ASSERT_EQ(first->record.IP(), "127.0.0.7");

    second->record.setIP(QStringLiteral("127.0.0.9"));
    second->record.setPath(QStringLiteral("/second/"));
    second->places.recent = {"/second.raw", "/r1", "/r2", "/r3"};
    ASSERT_TRUE(second->config.saveConfig(second->places));

    first->places.languageValue = 2000;
    first->record.setPath(QStringLiteral("/first/"));
    first->places.recent = {"/first.raw", "/r1", "/r2", "/r3"};
    ASSERT_TRUE(first->config.saveConfig(first->places));
    // Its menu shows the other window's file too.
    EXPECT_EQ(first->places.recent, (QStringList{"/first.raw", "/second.raw", "/r1", "/r2"}));
    // Saved again with nothing new: still the other window's address.
    ASSERT_TRUE(first->config.saveConfig(first->places));

    const auto third = open();
    EXPECT_EQ(third->record.IP(), "127.0.0.9") << "the other window's change is lost";
    EXPECT_EQ(third->record.Path(), "/first/") << "on a line both changed, the last to save wins";
    EXPECT_EQ(third->record.UserID(), "anna");
    EXPECT_EQ(third->places.languageValue, 2000);
    EXPECT_EQ(third->places.recent, (QStringList{"/first.raw", "/second.raw", "/r1", "/r2"}))
        << third->places.recent.join(' ').toStdString();
}

TEST_F(ConfigFileTest, SavedFileIsTheOwnersAlone)
{
    // It may hold the scrambled password; a file that was readable by all
    // is narrowed too.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mask = ownerOnly | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        QFile::remove(filePath());
        if (existed) {
            writeLines(fullLines());
            ASSERT_TRUE(QFile::setPermissions(filePath(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        config.saveConfig(places);
        EXPECT_EQ(QFile::permissions(filePath()) & mask, ownerOnly);
    }
}

TEST_F(ConfigFileTest, DebugLine)
{
    const struct
    {
        const char *line14;   // nullptr: the file ends after line 13
        bool debugBefore;
        bool debugAfter;
        bool marked;
    } cases[] = {
        {"Debug=True", false, true, true},
        {"Debug=true", false, true, true},
        {"Debug=TRUE", false, true, true},
        {"debug=true", false, false, false},   // the key does not match: the whole line is compared
        {"TRUE", false, true, true},
        {"Debug=False", true, true, false},    // never switched off by the file
        {nullptr, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line14 ? c.line14 : "no line 14");
        QStringList lines = fullLines();
        lines.removeLast();
        if (c.line14)
            lines << c.line14;
        writeLines(lines);
        places.debug = c.debugBefore;
        places.title = kCaption;
        config.loadConfig(places);
        EXPECT_EQ(places.debug, c.debugAfter);
        EXPECT_EQ(places.title, c.marked ? kDebugCaption : kCaption);
    }
}

TEST_F(ConfigFileTest, DebugMarkGoesOntoTheCaptionOnce)
{
    writeLines(fullLines());
    config.loadConfig(places);
    config.loadConfig(places);
    EXPECT_EQ(places.title, kDebugCaption);

    places.title = QStringLiteral("Marlune DEBUG build");
    config.loadConfig(places);
    EXPECT_EQ(places.title, QStringLiteral("Marlune DEBUG build"));
}

TEST_F(ConfigFileTest, LanguageLine)
{
    const qint16 unchanged = 777;
    const struct
    {
        const char *line;
        qint16 expected;
    } cases[] = {
        // Only the three offsets are languages; anything else is German.
        {"Sprache=1000", 1000},   {"Sprache=2000.9", 2000}, {"Sprache=0", 0},      {"2000", 2000},
        {"Sprache=-0.5", 0},      {"Sprache=3000", 0},      {"Sprache=5", 0},      {"Sprache=999", 0},
        {"Sprache=32768", 0},     {"Sprache=abc", 0},       {"Sprache=12abc", 0},  {"Sprache=", 0},
        {"Sprache=nan", 0},       {"Sprache=inf", 0},
        // Between the offsets lies no language either.
        {"Sprache=1500", 0},      {"Sprache=1001", 0},      {"Sprache=1999.5", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QStringList lines = fullLines();
        lines[12] = QString::fromUtf8(c.line);
        writeLines(lines);
        places.languageValue = unchanged;
        config.loadConfig(places);
        EXPECT_EQ(places.languageValue, c.expected);
    }
}

// Whatever language the window runs in comes back on the next start: the
// file reads every language of the table, not only the first three.
TEST_F(ConfigFileTest, EveryLanguageOfTheTableRoundTrips)
{
    for (const Language &language : allLanguages()) {
        SCOPED_TRACE(language.name);
        places.languageValue = language.offset;
        config.saveConfig(places);
        const QByteArray line = "\r\nSprache=" + QByteArray::number(language.offset) + "\r\n";
        EXPECT_TRUE(testfiles::read(filePath()).contains(line));
        places.languageValue = 777;
        config.loadConfig(places);
        EXPECT_EQ(places.languageValue, language.offset);
    }
}

TEST_F(ConfigFileTest, MissingUserIdLineShiftsEveryLaterLine)
{
    // Hand-edited on Linux: bare LF line ends.
    const QString scrambled = Encrypt(QStringLiteral("geheim"));
    writeLines({"[Marlune]", "IP=127.0.0.7", "PW=" + scrambled, "Path=/var/tuxbox/boot/", "PathSettings1=/n/",
                "PathSettings2=/e/", "PathSettings3=/l/", "Datei1=/r1", "Datei2=/r2", "Datei3=/r3",
                "Datei4=/r4", "Sprache=1000", "Debug=True"},
               "\n");
    config.loadConfig(places);

    EXPECT_EQ(record.IP(), "127.0.0.7");
    EXPECT_EQ(record.UserID(), "PW=" + scrambled);
    EXPECT_EQ(record.PW(), Decrypt(QStringLiteral("Path=/var/tuxbox/boot/")));
    EXPECT_EQ(record.Path(), "PathSettings1=/n/");
    EXPECT_EQ(record.PathSettings1(), "PathSettings2=/e/");
    EXPECT_EQ(record.PathSettings2(), "PathSettings3=/l/");
    EXPECT_EQ(record.PathSettings3(), "Datei1=/r1");
    EXPECT_EQ(places.recent, QStringList({"Datei2=/r2", "Datei3=/r3", "Datei4=/r4", "Sprache=1000"}));
    EXPECT_EQ(places.languageValue, 0);     // line 13 now reads "Debug=True"
    EXPECT_FALSE(places.debug);             // line 14 is past the end
}

TEST_F(ConfigFileTest, FilesThatAreIgnored)
{
    QStringList lowerHeader = fullLines();
    lowerHeader[0] = "[marlune]";
    QStringList blankAfterHeader = fullLines();
    blankAfterHeader[0] = "[Marlune] ";
    QStringList noBrackets = fullLines();
    noBrackets[0] = "Marlune";

    const struct
    {
        const char *name;
        bool exists;
        QByteArray bytes;
        bool missingOrEmpty;
    } cases[] = {
        {"missing", false, {}, true},
        {"empty", true, {}, true},
        {"header in other letter case", true, (lowerHeader.join("\r\n") + "\r\n").toUtf8(), false},
        {"header with a trailing blank", true, (blankAfterHeader.join("\r\n") + "\r\n").toUtf8(), false},
        {"header without brackets", true, (noBrackets.join("\r\n") + "\r\n").toUtf8(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(filePath());
        if (c.exists) {
            ASSERT_TRUE(testfiles::write(filePath(), c.bytes));
        }
        EXPECT_EQ(config.isMissingOrEmpty(), c.missingOrEmpty);

        const Snapshot before = snapshot();
        config.loadConfig(places);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(places.recentShown, 0);
    }
}

TEST_F(ConfigFileTest, EmptyValuesKeepFieldsButClearRecentFiles)
{
    const struct
    {
        const char *name;
        QStringList lines;
        QString ip;
        QString userId;
    } cases[] = {
        {"file cut after line 3", {"[Marlune]", "IP=127.0.0.9", "UserID=anna"}, "127.0.0.9", "anna"},
        {"bare keys",
         {"[Marlune]", "IP=", "UserID=", "PW=", "Path=", "PathSettings1=", "PathSettings2=", "PathSettings3=",
          "Datei1=", "Datei2=", "Datei3=", "Datei4=", "Sprache=", "Debug="},
         "before0", "before1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        places.recentShown = 0;
        writeLines(c.lines);
        config.loadConfig(places);

        const QStringList fields = fieldsOf(record);
        EXPECT_EQ(fields[0], c.ip);
        EXPECT_EQ(fields[1], c.userId);
        EXPECT_EQ(fields.mid(2), QStringList({"before2", "before3", "before4", "before5", "before6"}));
        EXPECT_EQ(places.recent, QStringList({"", "", "", ""}));
        EXPECT_EQ(places.recentShown, 1);
        EXPECT_EQ(places.languageValue, 0);
        EXPECT_FALSE(places.debug);
    }
}

TEST_F(ConfigFileTest, AStoreThatDidNotAnswerNeverLosesItsPassword)
{
    // The file says the store keeps the password, but the store does not
    // answer this run: the field keeps its default, which must not reach
    // the file or the store at exit.
    QStringList lines = fullLines();
    lines[3] = QStringLiteral("PW=");
    writeLines(lines);
    store->answers = false;
    store->kept = QStringLiteral("geheim");
    record.setPW(QStringLiteral("dbox2"));
    config.loadConfig(places);
    config.saveConfig(places);
    EXPECT_TRUE(testfiles::read(filePath()).contains("\r\nPW=\r\n"));
    store->answers = true;
    config.loadConfig(places);
    EXPECT_EQ(record.PW(), "geheim");

    // A password typed in this run is kept, scrambled when the store fails.
    store->answers = false;
    config.loadConfig(places);
    record.setPW(QStringLiteral("neu"));
    config.saveConfig(places);
    EXPECT_TRUE(testfiles::read(filePath()).contains(("\r\nPW=" + Encrypt("neu") + "\r\n").toUtf8()));

    // One that came scrambled from the file goes back unchanged.
    config.loadConfig(places);
    config.saveConfig(places);
    EXPECT_TRUE(testfiles::read(filePath()).contains(("\r\nPW=" + Encrypt("neu") + "\r\n").toUtf8()));
}

TEST_F(ConfigFileTest, PasswordLine)
{
    const QString unchanged = QStringLiteral("vorher");
    const struct
    {
        const char *name;
        QString line;
        bool storeAnswers;
        QString kept;
        QString expected;
    } cases[] = {
        {"scrambled line from before wins", "PW=" + Encrypt("alt"), true, "neu", "alt"},
        {"bare line: the store has it", "PW=", true, "neu", "neu"},
        {"bare line: the store has none", "PW=", true, "", unchanged},
        {"bare line: no store answers", "PW=", false, "neu", unchanged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = fullLines();
        lines[3] = c.line;
        writeLines(lines);
        store->answers = c.storeAnswers;
        store->kept = c.kept;
        record.setPW(unchanged);
        config.loadConfig(places);
        EXPECT_EQ(record.PW(), c.expected);
    }
}

// The start-up reads the file first and asks the store once its window is
// shown; that must end exactly as reading both at once, and a save in
// between must not touch the store's entry.
TEST_F(ConfigFileTest, AStoreAskedLaterEndsAsIfAskedAtOnce)
{
    const struct
    {
        const char *name;
        bool storeAnswers;
        QString kept;
    } cases[] = {
        {"the store has it", true, "geheim"},
        {"the store has none", true, ""},
        {"no store answers", false, "geheim"},
    };
    QStringList lines = fullLines();
    lines[3] = QStringLiteral("PW=");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome { QString field; QByteArray file; QString kept; };
        auto run = [&](ConfigFile::StoredPassword when) {
            writeLines(lines);
            store->answers = c.storeAnswers;
            store->kept = c.kept;
            store->reads = 0;
            record.setPW(QStringLiteral("dbox2"));
            config.loadConfig(places, when);
            if (when == ConfigFile::StoredPassword::ReadLater) {
                EXPECT_EQ(store->reads, 0);
                EXPECT_EQ(record.PW(), "dbox2");
                config.loadPassword(places);
                config.loadPassword(places); // nothing left to read
            }
            EXPECT_EQ(store->reads, 1);
            const QString field = record.PW();
            config.saveConfig(places);
            return Outcome{field, testfiles::read(filePath()), store->kept};
        };
        const Outcome now = run(ConfigFile::StoredPassword::ReadNow);
        const Outcome later = run(ConfigFile::StoredPassword::ReadLater);
        EXPECT_EQ(later.field, now.field);
        EXPECT_EQ(later.file, now.file);
        EXPECT_EQ(later.kept, now.kept);
    }

    // Saved before the store was asked: its entry and the bare line stay.
    writeLines(lines);
    store->answers = true;
    store->kept = QStringLiteral("geheim");
    record.setPW(QStringLiteral("dbox2"));
    config.loadConfig(places, ConfigFile::StoredPassword::ReadLater);
    config.saveConfig(places);
    EXPECT_EQ(store->kept, "geheim");
    EXPECT_TRUE(testfiles::read(filePath()).contains("\r\nPW=\r\n"));
}

TEST_F(ConfigFileTest, SettingsInWindows1252BecomeUtf8AndFileNamesKeepTheirBytes)
{
    QByteArray bytes = "[Marlune]\r\nIP=127.0.0.7\r\n"
                       "UserID=J\xc3\xbcrgen\r\n"                          // UTF-8
                       "PW=\r\n"
                       "Path=/\xe4/\r\n"                                   // Windows-1252
                       "PathSettings1=/n/\r\nPathSettings2=/e/\r\nPathSettings3=/l/\r\n"
                       "Datei1=/Bilder/M\xfcnchen \x80 \x93x\x94.bmp\r\n"  // Latin-1 file name
                       // UTF-8 beyond the first 65536 characters, one of them
                       // with the second half of its pair in U+DC80..U+DCFF
                       "Datei2=/r2 \xf0\x9f\x98\x80 \xf0\x90\x82\x80\r\n"
                       "Datei3=/r3\r\nDatei4=/r4\r\nSprache=1000\r\n";
    ASSERT_TRUE(testfiles::write(filePath(), bytes));
    config.loadConfig(places);

    EXPECT_EQ(record.IP(), "127.0.0.7");
    EXPECT_EQ(record.UserID(), "Jürgen");
    EXPECT_EQ(record.Path(), "/ä/");
    EXPECT_EQ(record.PathSettings1(), "/n/");
    EXPECT_EQ(places.recent.mid(1),
              QStringList({QString::fromUtf8("/r2 \xf0\x9f\x98\x80 \xf0\x90\x82\x80"), "/r3", "/r4"}));
    EXPECT_EQ(places.languageValue, 1000);

    config.saveConfig(places);
    const QByteArray saved = testfiles::read(filePath());
    // A file name is the system's bytes: written back as it was read.
    EXPECT_TRUE(saved.contains("\r\nDatei1=/Bilder/M\xfcnchen \x80 \x93x\x94.bmp\r\n"));
    EXPECT_TRUE(saved.contains("\r\nDatei2=/r2 \xf0\x9f\x98\x80 \xf0\x90\x82\x80\r\n"));
    EXPECT_TRUE(saved.contains("Path=/\xc3\xa4/\r\n"));
}

class UnwritableConfigTest : public ConfigFileTest
{
protected:
    // saveConfig fails with the reason and leaves the old file as it was,
    // with no half-written copy beside it.
    void expectSaveKeepsOldFile()
    {
        const QByteArray old = testfiles::read(filePath());
        record.setUserID(QStringLiteral("changed"));
        QString reason;
        EXPECT_FALSE(config.saveConfig(places, &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(testfiles::read(filePath()), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("marlune.cfg"));
    }
};

TEST_F(UnwritableConfigTest, ReadOnlyFolder)
{
    // The folder cannot take the temporary file of an atomic write: a
    // writable file is written in place, a read-only one stays as it was.
    const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const auto write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const bool fileWritable : {true, false}) {
        SCOPED_TRACE(fileWritable);
        writeLines(fullLines());
        const QByteArray old = testfiles::read(filePath());
        ASSERT_TRUE(QFile::setPermissions(filePath(), fileWritable ? all | write : all));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), all | exe));
        record.setUserID(QStringLiteral("changed"));
        // Run in a child process: what it finds is told by its exit only.
        EXPECT_TRUE(testfiles::runUnprivileged([&] {
            QString reason;
            return config.saveConfig(places, &reason) == fileWritable && reason.isEmpty() == fileWritable;
        }));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray now = testfiles::read(filePath());
        if (fileWritable)
            EXPECT_TRUE(now.contains("\r\nUserID=changed\r\n")) << now.constData();
        else
            EXPECT_EQ(now, old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("marlune.cfg"));
    }
}

TEST_F(UnwritableConfigTest, FullDisk)
{
    writeLines(fullLines());
    // A file size limit fails the write part-way, as a full disk would, also for root.
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    tight.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    expectSaveKeepsOldFile();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
}

// A file that is there but cannot be read - not a regular file, or one
// this user may not read - is never written over with what this run knows:
// the save says why it did not write.
TEST_F(UnwritableConfigTest, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    writeLines(fullLines());
    const QByteArray old = testfiles::read(filePath());
    ASSERT_TRUE(QFile::setPermissions(filePath(), QFileDevice::Permissions()));
    // The folder stays open to everyone, so that only the file stands in the way.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    // Run in a child process: what it finds is told by its exit only.
    EXPECT_TRUE(testfiles::runUnprivileged([&] {
        config.loadConfig(places);
        QString reason;
        return !config.unreadReason().isEmpty() && !config.saveConfig(places, &reason)
            && reason == config.unreadReason();
    }));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(testfiles::read(filePath()), old);
}

TEST(PasswordScramble, IsUndoneByDecryptAndNeverMakesALineBreak)
{
    EXPECT_EQ(Encrypt(QString()), QString());
    EXPECT_NE(Encrypt(QStringLiteral("qwmz7")), QStringLiteral("qwmz7"));
    // Every character a password may hold, U+0020 upwards; none stays
    // readable, also beyond U+00FF.
    for (uint code = 0x20; code <= 0xffff; ++code) {
        const QString one{QChar(char16_t(code))};
        const QString scrambled = Encrypt(one);
        ASSERT_EQ(scrambled.size(), code <= 0xff ? 1 : 5) << code;
        ASSERT_FALSE(scrambled.contains(u'\r') || scrambled.contains(u'\n')) << code;
        ASSERT_FALSE(scrambled.contains(one)) << code;
        ASSERT_TRUE(std::all_of(scrambled.begin(), scrambled.end(), [](QChar c) { return c.unicode() <= 0xff; }))
            << code;
        ASSERT_EQ(Decrypt(scrambled), one) << code;
    }
}

// Lines written before characters beyond U+00FF were scrambled held them
// in clear among the scrambled ones; they still read as written.
TEST(PasswordScramble, LinesWrittenBeforeStillRead)
{
    for (const QString &password : {QStringLiteral("zażółć"), QStringLiteral("€uro"), QStringLiteral("Ωmega!ß")}) {
        QString before;
        for (const QChar c : password)
            before += c.unicode() <= 0xff ? QChar(char16_t(c.unicode() ^ 0x17)) : c;
        EXPECT_EQ(Decrypt(before), password) << qPrintable(password);
        EXPECT_EQ(Decrypt(Encrypt(password)), password) << qPrintable(password);
    }
}

} // namespace
