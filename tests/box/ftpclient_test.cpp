#include "box/curlftpclient.h"
#include "box/objecterror.h"

#include "support/ftpserver.h"
#include "support/loopbacklistener.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <QSet>

#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// Each byte value once, in order, so the LF sits at index 10 and the CR at 13 with no CR LF pair
// among them.
QByteArray allByteValues()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// The TYPE in force when the server received the command.
QString typeAt(const QStringList &log, const QString &command)
{
    // Remembers the last TYPE line seen, so the result is the type set before the command: for
    // TYPE I, STOR a, TYPE A, STOR b, asking for STOR b gives TYPE A.
    QString type;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("TYPE ")))
            type = line;
        // Whole-line match, so asking for STOR a does not stop at STOR ab; a command sent before
        // any TYPE gives an empty string.
        if (line == command)
            return type;
    }
    return QStringLiteral("(no %1)").arg(command);
}

using testnet::LoopbackListener;

// gtest builds a new fixture for each test, so every test gets its own server, folder and client;
// members are destroyed in reverse order, the client first while the server is still there.
class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops gtest from running the test body, so no test runs without
        // a folder or a started server.
        ASSERT_TRUE(m_local.isValid());
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        // The port must be set before any Connect; without it the client would use 21, its
        // default.
        ftp.setPort(m_server.port());
        FtpClient::Timeouts timeouts;
        timeouts.responseSeconds = 5; // a broken test must not hang
        ftp.setTimeouts(timeouts);
    }

    bool connect() { return ftp.Connect(Loopback, m_server.user(), m_server.password()); }
    QString local(const QString &name) const { return m_local.filePath(name); }
    // Creates the parent folders first, e.g. boot for boot/logo-lcd; the && skips the write when
    // mkpath fails.
    bool serve(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_server.file(relative);
        return QDir().mkpath(QFileInfo(path).path()) && testfiles::write(path, bytes);
    }

    FtpServer m_server;
    QTemporaryDir m_local;
    CurlFtpClient ftp;
};

// Three logins on one object, only the right one connecting; Host() keeps the address given even
// after a refused login.
TEST_F(FtpClientTest, ConnectLogsInOnlyWithTheRightLogin)
{
    struct Case { QString user; QString password; bool connects; };
    const Case cases[] = {
        {m_server.user(), m_server.password(), true},
        {m_server.user(), QStringLiteral("wrong"), false},
        {QStringLiteral("nobody"), m_server.password(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ftp.Connect(Loopback, c.user, c.password), c.connects) << qPrintable(c.user + " " + c.password);
        EXPECT_EQ(ftp.Connected(), c.connects);
        EXPECT_EQ(ftp.Host(), Loopback);
        ftp.Disconnect();
    }
    // A refused login leaves the object ready for the next attempt.
    EXPECT_FALSE(ftp.Connect(Loopback, m_server.user(), QStringLiteral("wrong")));
    EXPECT_TRUE(connect());
}

TEST(FtpClient, ConnectFailsQuietlyWithoutAServer)
{
    // One port where nothing listens and one where a listener holds the connection silently, so
    // Connect fails once on the TCP connect and once while waiting for a reply.
    const LoopbackListener closed(LoopbackListener::Behaviour::Refuse);
    const LoopbackListener frozen(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(closed.port(), 0);
    ASSERT_NE(frozen.port(), 0);
    struct Case { const char *what; quint16 port; };
    const Case cases[] = {{"nothing listening", closed.port()}, {"server never answers", frozen.port()}};
    for (const Case &c : cases) {
        CurlFtpClient ftp;
        ftp.setPort(c.port);
        FtpClient::Timeouts timeouts;
        timeouts.connectSeconds = 1;
        timeouts.responseSeconds = 1;
        ftp.setTimeouts(timeouts);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ftp.Connect(Loopback, QStringLiteral("box"), QStringLiteral("dbox2"))) << c.what;
        // 8000 ms is well above the 1-second timeouts set here yet below the 10- and 15-second
        // defaults a client ignoring them would use.
        EXPECT_LT(clock.elapsed(), 8000) << c.what << ": the timeout was not honoured";
        EXPECT_FALSE(ftp.Connected()) << c.what;
        EXPECT_FALSE(ftp.errorString().isEmpty()) << c.what;
    }
}

// libcurl is opened only by the first Connect; a system without it (or with
// something else under its name) gets a failed connection and the reason,
// no crash and no exception.
TEST(FtpClient, WithoutAUsableLibcurlConnectFailsAndSaysWhy)
{
    struct Case { const char *libraryFile; const char *reason; };
    // A library name that is not there, and a real library that is not libcurl, whose failure
    // names curl_global_init.
    const Case cases[] = {{"libcurl-absent.so.4", "cannot be loaded"}, {"libm.so.6", "curl_global_init"}};
    for (const Case &c : cases) {
        CurlFtpClient ftp{QLatin1String(c.libraryFile)};
        // Two attempts on the same object: a failed load must fail again the same way on the next
        // Connect, with the file name and reason in the text both times.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_FALSE(ftp.Connect(Loopback, QStringLiteral("box"), QStringLiteral("dbox2"))) << c.libraryFile;
            EXPECT_FALSE(ftp.Connected()) << c.libraryFile;
            EXPECT_TRUE(ftp.errorString().contains(QLatin1String(c.libraryFile))) << qPrintable(ftp.errorString());
            EXPECT_TRUE(ftp.errorString().contains(QLatin1String(c.reason))) << qPrintable(ftp.errorString());
        }
        EXPECT_THROW(ftp.GetFile(QStringLiteral("logo-lcd"), QStringLiteral("/nonexistent"), FtpClient::Binary),
                     ObjectError);
        EXPECT_FALSE(ftp.Disconnect());
    }
}

namespace {

// The DT_SONAME of a 64-bit shared library, or empty.
QByteArray sharedObjectName(const QString &path)
{
    const QByteArray elf = testfiles::read(path);
    // Returns a pointer only when size bytes from offset fit inside the file, otherwise nullptr,
    // so a short or damaged file yields an empty name instead of a read past its end.
    const auto at = [&elf](quint64 offset, quint64 size) {
        return offset + size <= quint64(elf.size()) ? elf.constData() + offset : nullptr;
    };
    // Needs the ELF magic and the 64-bit class; anything else, including a 32-bit library, gives
    // an empty result.
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(at(0, sizeof(Elf64_Ehdr)));
    if (!header || memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    // The section header table: e_shnum entries starting at e_shoff; nullptr when it does not fit
    // in the file.
    const auto *sections =
        reinterpret_cast<const Elf64_Shdr *>(at(header->e_shoff, quint64(header->e_shnum) * sizeof(Elf64_Shdr)));
    for (int i = 0; sections && i < header->e_shnum; ++i) {
        const Elf64_Shdr &dynamic = sections[i];
        // Only the dynamic section is read, and only when its sh_link, the index of its string
        // table, is a valid section index.
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr &strings = sections[dynamic.sh_link];
        const auto *entries = reinterpret_cast<const Elf64_Dyn *>(at(dynamic.sh_offset, dynamic.sh_size));
        // Entries are walked while they fit: sh_size divided by the size of one Elf64_Dyn. For
        // DT_SONAME, d_val is an offset into the string table, and qstrnlen bounds the name by
        // what is left of that table.
        for (quint64 n = 0; entries && n < dynamic.sh_size / sizeof(Elf64_Dyn); ++n)
            if (entries[n].d_tag == DT_SONAME && entries[n].d_un.d_val < strings.sh_size)
                if (const char *name = at(strings.sh_offset + entries[n].d_un.d_val, 1))
                    return QByteArray(name, qstrnlen(name, strings.sh_size - entries[n].d_un.d_val));
    }
    return {};
}

} // namespace

// The Debian package depends on libcurl4 alone; the development package's
// "libcurl.so" is missing on a user's machine. The name the client opens
// must be the runtime library's own name, and it is what a transfer loads.
TEST_F(FtpClientTest, OpensLibcurlByTheNameOfTheRuntimePackagesLibrary)
{
    testprocess::Options options;
    options.arguments = {QStringLiteral("-L"), QStringLiteral("libcurl4")};
    options.timeoutMs = 10000;
    // dpkg-query -L lists every file installed by the package, one path per line; a non-zero exit
    // means it is not installed.
    const testprocess::Run dpkg = testprocess::run(QStringLiteral("dpkg-query"), options);
    if (dpkg.exitCode != 0)
        GTEST_SKIP() << "no Debian package libcurl4 here";
    QSet<QByteArray> runtimeNames;
    for (const QString &file : dpkg.out.split(u'\n')) {
        const QFileInfo info(file);
        // Keeps the real library file: libcurl.so names that are regular files and not the
        // symbolic links pointing to it.
        if (info.fileName().startsWith(QLatin1String("libcurl.so")) && info.isFile() && !info.isSymLink())
            runtimeNames << sharedObjectName(file);
    }
    // A QSet, so several files carrying the same SONAME count once; more than one distinct name
    // fails.
    ASSERT_EQ(runtimeNames.size(), 1) << "libcurl4 holds one library";
    const QByteArray soname = *runtimeNames.begin();
    EXPECT_EQ(CurlLibraryFile.toStdString(), soname.toStdString());

    // One transfer by the default client, then: which libcurl is loaded,
    // under which name.
    ASSERT_TRUE(serve(QStringLiteral("f.bin"), "bytes"));
    // This first Connect is what opens libcurl, so the check below sees the library the client
    // itself loaded.
    ASSERT_TRUE(connect()) << qPrintable(ftp.errorString());
    QByteArray held;
    EXPECT_TRUE(ftp.GetData(QStringLiteral("f.bin"), held, FtpClient::Binary, 100));
    EXPECT_EQ(held, "bytes");
    QStringList loaded;
    // Calls the lambda for every object loaded in the process; a lambda without captures converts
    // to the C function pointer, the list travels through the void pointer, and returning 0 keeps
    // the walk going.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *names) {
            const QString name = QFileInfo(QFile::decodeName(info->dlpi_name)).fileName();
            if (name.startsWith(QLatin1String("libcurl")))
                *static_cast<QStringList *>(names) << name;
            return 0;
        },
        &loaded);
    // Joined with spaces, so a second libcurl loaded under another name would add a word and fail
    // the comparison.
    EXPECT_EQ(loaded.join(u' ').toStdString(), soname.toStdString());
}

TEST(FtpClient, DefaultsAreThoseOfTheBox)
{
    const CurlFtpClient ftp;
    EXPECT_EQ(ftp.port(), 21);
    EXPECT_FALSE(ftp.Connected());
    const FtpClient::Timeouts timeouts = ftp.timeouts();
    EXPECT_EQ(timeouts.connectSeconds, 10);
    EXPECT_EQ(timeouts.responseSeconds, 15);
    EXPECT_EQ(timeouts.acceptSeconds, 10);
    EXPECT_EQ(timeouts.lowSpeedSeconds, 20);
}

// Each case must throw ObjectError with exact number, source and text and leave the connection
// state, host, user and password as they were: two calls made unconnected, then three property
// changes and a second Connect while connected.
TEST_F(FtpClientTest, MisuseRaisesTheTableErrorsAndChangesNothing)
{
    struct Case
    {
        const char *what;
        bool connected;
        std::function<void(CurlFtpClient &)> action;
        quint32 number;
        const char *source;
        QString description;
    };
    const QString propertyLocked = QStringLiteral(
        "Diese Eigenschaft kann nicht geändert werden während eine Verbindung zum FTP Server besteht");
    const QString noConnection = QStringLiteral("Keine Verbindung zum FTP Server");
    // The two unconnected cases run first; the first connected case then connects once and the
    // other three reuse that connection, which the count of 1 at the end checks.
    const Case cases[] = {
        {"GetFile unconnected", false, [&](CurlFtpClient &f) { f.GetFile(QStringLiteral("a"), local("a"), 1); },
         0x800407D5, "cFTP::GetFile", noConnection},
        {"PutFile unconnected", false, [&](CurlFtpClient &f) { f.PutFile(local("a"), QStringLiteral("a"), 1); },
         0x800407D5, "cFTP::PutFile", noConnection},
        {"Host", true, [](CurlFtpClient &f) { f.setHost(QStringLiteral("127.9.9.9")); }, 0x800407D7, "cFTP::Host_Let",
         propertyLocked},
        {"User", true, [](CurlFtpClient &f) { f.setUser(QStringLiteral("root")); }, 0x800407D7, "cFTP::User_Let",
         propertyLocked},
        {"Password", true, [](CurlFtpClient &f) { f.setPassword(QStringLiteral("x")); }, 0x800407D7,
         "cFTP::Password_Let", propertyLocked},
        {"Connect twice", true,
         [](CurlFtpClient &f) { f.Connect(QStringLiteral("127.9.9.9"), QStringLiteral("u"), QStringLiteral("p")); },
         0x800407D7, "cFTP::Connect", QStringLiteral("Es besteht bereits eine Verbindung zum FTP Server 127.0.0.1")},
    };
    ASSERT_TRUE(serve(QStringLiteral("f.bin"), "box file"));
    for (const Case &c : cases) {
        if (c.connected && !ftp.Connected()) {
            ASSERT_TRUE(connect());
        }
        try {
            c.action(ftp);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const ObjectError &e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            EXPECT_EQ(e.source(), QLatin1String(c.source)) << c.what;
            EXPECT_EQ(e.description(), c.description) << c.what;
        }
        EXPECT_EQ(ftp.Connected(), c.connected) << c.what;
        if (c.connected) {
            EXPECT_EQ(ftp.Host(), Loopback) << c.what;
            EXPECT_EQ(ftp.User(), m_server.user()) << c.what;
            EXPECT_EQ(ftp.Password(), m_server.password()) << c.what;
        }
    }
    // The connection the errors were raised on still works, and is the same one.
    EXPECT_TRUE(ftp.GetFile(QStringLiteral("f.bin"), local("f.bin"), 2));
    EXPECT_EQ(testfiles::read(local("f.bin")), "box file");
    EXPECT_EQ(m_server.connections(), 1);
}

// After Disconnect host, user, password and directory are empty, so an empty Connect has nothing
// to use; once set again while unconnected, the stored values serve the same empty Connect.
TEST_F(FtpClientTest, DisconnectForgetsTheLoginSoAnEmptyConnectContactsNothing)
{
    ASSERT_TRUE(connect());
    ftp.setDirectory(QStringLiteral("/"));
    EXPECT_FALSE(ftp.Disconnect());
    EXPECT_FALSE(ftp.Disconnect());
    EXPECT_FALSE(ftp.Connected());
    for (const QString &value : {ftp.Host(), ftp.User(), ftp.Password(), ftp.Directory()})
        EXPECT_TRUE(value.isEmpty()) << qPrintable(value);

    EXPECT_FALSE(ftp.Connect(QString(), QString(), QString()));
    EXPECT_EQ(m_server.connections(), 1);
    // Stored values fill in for empty arguments.
    ftp.setHost(Loopback);
    ftp.setUser(m_server.user());
    ftp.setPassword(m_server.password());
    EXPECT_TRUE(ftp.Connect(QString(), QString(), QString()));
}

TEST_F(FtpClientTest, TransferTypeReachesTheServerAndBinaryIsByteExact)
{
    const QByteArray all = allByteValues();
    QByteArray asciiDownload = all;
    // This server sends LF as CR LF in ASCII type; the client keeps that.
    asciiDownload.replace("\n", "\r\n");
    struct Case { int type; const char *typeCommand; QByteArray downloaded; };
    const Case cases[] = {{FtpClient::Binary, "TYPE I", all}, {FtpClient::Ascii, "TYPE A", asciiDownload}};

    ASSERT_TRUE(testfiles::write(local("all.bin"), all));
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        // A file per type number, so the second case cannot read back the first case's upload.
        const QString name = QStringLiteral("type%1.bin").arg(c.type);
        ASSERT_TRUE(ftp.PutFile(local("all.bin"), name, c.type)) << qPrintable(ftp.errorString());
        EXPECT_EQ(typeAt(m_server.log(), "STOR " + name), QLatin1String(c.typeCommand));
        // No CR LF among the bytes, so the server has nothing to convert.
        EXPECT_EQ(testfiles::read(m_server.file(name)), all) << c.type;

        const QString target = local(name);
        ASSERT_TRUE(ftp.GetFile(name, target, c.type)) << qPrintable(ftp.errorString());
        EXPECT_EQ(typeAt(m_server.log(), "RETR " + name), QLatin1String(c.typeCommand));
        EXPECT_EQ(testfiles::read(target), c.downloaded) << c.type;
    }
}

TEST_F(FtpClientTest, FailedDownloadKeepsTheOldFileAndTheConnection)
{
    const QString target = local(QStringLiteral("logo-lcd"));
    // 7680 bytes of 0xff, much longer than the 3-byte "new", so a download that wrote over the
    // start without truncating would leave 7677 old bytes behind.
    ASSERT_TRUE(testfiles::write(target, QByteArray(7680, '\xff')));
    ASSERT_TRUE(serve(QStringLiteral("boot/logo-lcd"), "new"));
    ASSERT_TRUE(connect());

    EXPECT_FALSE(ftp.GetFile(QStringLiteral("/boot/missing"), target, 2));
    EXPECT_FALSE(ftp.errorString().isEmpty());
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(testfiles::read(target), QByteArray(7680, '\xff'));
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});

    // A longer file is overwritten completely, not just written over.
    EXPECT_TRUE(ftp.GetFile(QStringLiteral("/boot/logo-lcd"), target, 2));
    EXPECT_EQ(testfiles::read(target), "new");
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});
    EXPECT_EQ(m_server.connections(), 1);
}

TEST_F(FtpClientTest, LocalFailuresAreFalseResults)
{
    ASSERT_TRUE(serve(QStringLiteral("f.bin"), "box file"));
    ASSERT_TRUE(connect());
    // Each local failure, an absent folder, an empty target, an absent source or an empty source,
    // returns false, not an exception, and keeps the connection.
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("f.bin"), local("no/such/folder/f.bin"), 2));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("f.bin"), QString(), 2));
    EXPECT_FALSE(ftp.PutFile(local("missing.bin"), QStringLiteral("f.bin"), 2));
    EXPECT_FALSE(ftp.PutFile(QString(), QStringLiteral("f.bin"), 2));
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(testfiles::read(m_server.file(QStringLiteral("f.bin"))), "box file");
    EXPECT_TRUE(m_server.log().filter(QStringLiteral("STOR")).isEmpty());
}

// Each f.bin holds its folder's name, so a download from the wrong folder shows as wrong content;
// Directory() gives back the last value set as written, backslashes included.
TEST_F(FtpClientTest, PathsAreAbsoluteOrRelativeToTheCurrentDirectory)
{
    // Each folder holds an f.bin naming the folder.
    for (const QString &folder : {QString(), QStringLiteral("sub/"), QStringLiteral("sub/inner/"),
                                  QStringLiteral("a b/")})
        ASSERT_TRUE(serve(folder + QStringLiteral("f.bin"), folder.toUtf8()));
    struct Case
    {
        QStringList directories; // set one after the other
        QString directory;       // Directory afterwards
        QString remote;
        QByteArray content;
    };
    // Setting sub then inner leaves Directory() at inner while the file read comes from sub/inner;
    // an absolute /sub after sub/inner reads from sub.
    const Case cases[] = {
        {{}, QString(), QStringLiteral("f.bin"), ""},
        {{}, QString(), QStringLiteral("sub/inner/f.bin"), "sub/inner/"},
        {{}, QString(), QStringLiteral("/a b/f.bin"), "a b/"},
        {{QStringLiteral("sub\\inner")}, QStringLiteral("sub\\inner"), QStringLiteral("f.bin"), "sub/inner/"},
        {{QStringLiteral("sub"), QStringLiteral("inner")}, QStringLiteral("inner"), QStringLiteral("f.bin"),
         "sub/inner/"},
        {{QStringLiteral("sub/inner"), QStringLiteral("/sub")}, QStringLiteral("/sub"), QStringLiteral("f.bin"),
         "sub/"},
        {{QStringLiteral("sub")}, QStringLiteral("sub"), QStringLiteral("/f.bin"), ""},
        // Refused: value and server directory stay, nothing is raised.
        {{QStringLiteral("sub"), QStringLiteral("missing")}, QStringLiteral("sub"), QStringLiteral("f.bin"),
         "sub/"},
        {{QStringLiteral("sub"), QStringLiteral("f.bin")}, QStringLiteral("sub"), QStringLiteral("f.bin"), "sub/"},
    };
    for (const Case &c : cases) {
        const QString what = c.directories.join(u',') + " " + c.remote;
        ASSERT_TRUE(connect());
        for (const QString &directory : c.directories)
            EXPECT_NO_THROW(ftp.setDirectory(directory)) << qPrintable(what);
        EXPECT_EQ(ftp.Directory(), c.directory) << qPrintable(what);
        const QString target = local(QStringLiteral("f.bin"));
        // Removed first, since a failed GetFile keeps the old file and a previous case's content
        // could otherwise pass.
        QFile::remove(target);
        EXPECT_TRUE(ftp.GetFile(c.remote, target, 2)) << qPrintable(what + ": " + ftp.errorString());
        EXPECT_EQ(testfiles::read(target), c.content) << qPrintable(what);
        ftp.Disconnect();
    }
    // Backslashes reach the server as slashes.
    EXPECT_TRUE(m_server.log().contains(QStringLiteral("CWD sub/inner")));
}

TEST_F(FtpClientTest, DirectoryNeedsAConnection)
{
    ASSERT_TRUE(serve(QStringLiteral("sub/f.bin"), "x"));
    EXPECT_NO_THROW(ftp.setDirectory(QStringLiteral("sub")));
    EXPECT_TRUE(ftp.Directory().isEmpty());
    EXPECT_EQ(m_server.connections(), 0);
}

TEST_F(FtpClientTest, OneActiveModeControlConnectionFromConnectToDisconnect)
{
    ASSERT_TRUE(serve(QStringLiteral("boot/logo-fb"), QByteArray(4096, 'x')));
    ASSERT_TRUE(testfiles::write(local("logo-lcd"), QByteArray(7680, '\0')));
    ASSERT_TRUE(connect());
    EXPECT_TRUE(ftp.GetFile(QStringLiteral("/boot/logo-fb"), local("logo-fb"), 1));
    EXPECT_TRUE(ftp.PutFile(local("logo-lcd"), QStringLiteral("/boot/logo-lcd"), 1));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("/boot/none"), local("none"), 1));
    ftp.setDirectory(QStringLiteral("/boot"));
    // Refused, so the relative copy below still lands in /boot, at boot/copy, which the last check
    // finds at 7680 bytes.
    ftp.setDirectory(QStringLiteral("/missing"));
    EXPECT_TRUE(ftp.PutFile(local("logo-lcd"), QStringLiteral("copy"), 2));
    ftp.Disconnect();

    const QStringList log = m_server.log();
    // One CONNECT entry: all transfers, the refused download and both directory changes used one
    // control connection.
    EXPECT_EQ(log.count(QStringLiteral("CONNECT")), 1) << qPrintable(log.join(u'|'));
    EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^PORT "))).isEmpty());
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^(PASV|EPSV|EPRT)"))).isEmpty());
    EXPECT_EQ(log.constLast(), QStringLiteral("QUIT"));
    EXPECT_EQ(testfiles::read(m_server.file(QStringLiteral("boot/copy"))).size(), 7680);
}

TEST(FtpClient, ATransferSurvivesAControlConnectionTheServerClosed)
{
    struct Case { const char *what; double idleSeconds; const char *dropOnce; };
    // The server drops the control connection once, after 0.3 seconds idle or on RETR; the client
    // must finish the download on a second connection and stay connected.
    const Case cases[] = {{"closed while idle", 0.3, ""}, {"closed on the request", 0, "RETR"}};
    for (const Case &c : cases) {
        FtpServer::Options options;
        options.idleSeconds = c.idleSeconds;
        options.dropOnce = QLatin1String(c.dropOnce);
        FtpServer server(options);
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("f.bin"));
        ASSERT_TRUE(testfiles::write(server.file(QStringLiteral("f.bin")), "x"));
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ASSERT_TRUE(ftp.Connect(Loopback, server.user(), server.password()));
        if (c.idleSeconds > 0)
            QThread::msleep(800);
        EXPECT_TRUE(ftp.GetFile(QStringLiteral("f.bin"), target, 2)) << c.what << ": " << qPrintable(ftp.errorString());
        EXPECT_EQ(testfiles::read(target), "x") << c.what;
        EXPECT_TRUE(ftp.Connected()) << c.what;
        EXPECT_EQ(server.connections(), 2) << c.what << ": " << qPrintable(server.log().join(u'|'));
    }
}

} // namespace

// A server that does not convert line ends in ASCII type stores and returns
// every byte unchanged: the client itself only asks for the type.
TEST(FtpClientVsftpd, AsciiTypeOnlyAsksTheServerAndLeavesTheBytesAlone)
{
    // Skipped, not failed, where vsftpdAvailable says no; the server below is of the vsftpd kind.
    if (!FtpServer::vsftpdAvailable())
        GTEST_SKIP() << "needs root and vsftpd";
    FtpServer::Options options;
    options.kind = FtpServer::Kind::Vsftpd;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.makeFolder(QStringLiteral("box")));
    QTemporaryDir local;
    // QByteArray(1, '\0') adds the NUL as a byte of its own; 14 + 1 + 256 + 1 gives 272 bytes
    // mixing CR, LF and CR LF.
    const QByteArray bytes = QByteArray("a\nb\r\nc\rd\x1a\r\r\n\n\n", 14) + QByteArray(1, '\0')
        + allByteValues() + "\r";
    ASSERT_TRUE(testfiles::write(local.filePath("lines.txt"), bytes));

    CurlFtpClient ftp;
    FtpClient::Timeouts timeouts;
    timeouts.responseSeconds = 5;
    ftp.setTimeouts(timeouts);
    ASSERT_TRUE(ftp.Connect(server.host(), server.user(), server.password())) << qPrintable(ftp.errorString());
    // Binary after ASCII must switch the server back.
    struct Case { int type; const char *name; const char *typeCommand; };
    // ASCII, binary, then ASCII again, so each change of type must reach the server.
    const Case cases[] = {{FtpClient::Ascii, "a1.txt", "TYPE A"}, {FtpClient::Binary, "i.txt", "TYPE I"},
                          {FtpClient::Ascii, "a2.txt", "TYPE A"}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(ftp.PutFile(local.filePath("lines.txt"), "/box/" + name, c.type)) << qPrintable(ftp.errorString());
        // typeAt matches whole lines, so the STOR line must carry the bare file name, without
        // /box/.
        EXPECT_EQ(typeAt(server.log(), "STOR " + name), QLatin1String(c.typeCommand));
        EXPECT_EQ(testfiles::read(server.file("box/" + name)), bytes) << c.name;

        ASSERT_TRUE(ftp.GetFile("/box/" + name, local.filePath(name), c.type)) << qPrintable(ftp.errorString());
        EXPECT_EQ(typeAt(server.log(), "RETR " + name), QLatin1String(c.typeCommand));
        EXPECT_EQ(testfiles::read(local.filePath(name)), bytes) << c.name;
    }
}

// The read-back into memory: the whole file, a file longer than allowed
// stops at the limit, a missing one fails, and the connection stays usable.
TEST_F(FtpClientTest, GetDataReadsIntoMemoryWithinItsLimit)
{
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(serve("boot/f.bin", bytes));
    ASSERT_TRUE(connect());
    QByteArray data;
    // Type 2 and a limit equal to the 70000 bytes, so the whole file fits exactly.
    EXPECT_TRUE(ftp.GetData(QStringLiteral("/boot/f.bin"), data, 2, bytes.size()));
    EXPECT_EQ(data, bytes);
    EXPECT_FALSE(ftp.GetData(QStringLiteral("/boot/f.bin"), data, 2, 1000));
    EXPECT_LE(data.size(), 1001);
    // The limit is the reason, not a write that failed.
    EXPECT_TRUE(ftp.downloadTooLarge());
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("more than 1000 bytes"))) << qPrintable(ftp.errorString());
    // A missing file fails too, and the following full read must still succeed on the same
    // connection with the same buffer.
    EXPECT_FALSE(ftp.GetData(QStringLiteral("/boot/missing"), data, 2, 10));
    EXPECT_TRUE(ftp.GetData(QStringLiteral("/boot/f.bin"), data, 2, bytes.size()));
    EXPECT_EQ(data, bytes);
}

namespace {

// A server that logs in anyone and answers every command but QUIT, which it
// leaves unanswered with the connection open, as a box that froze would.
QByteArray answerAllButQuit(const QByteArray &line)
{
    const QByteArray command = line.split(' ').first().toUpper();
    if (command == "USER")
        return "331 password please\r\n";
    if (command == "PASS")
        return "230 logged in\r\n";
    if (command == "PWD")
        return "257 \"/\" is the directory\r\n";
    return command == "QUIT" ? QByteArray() : QByteArray("200 ok\r\n");
}

} // namespace

TEST(FtpClient, DisconnectWaitsForTheQuitAnswerTwoSecondsAtMost)
{
    const LoopbackListener server("220 ready\r\n", answerAllButQuit);
    ASSERT_NE(server.port(), 0);
    CurlFtpClient ftp;
    ftp.setPort(server.port());
    FtpClient::Timeouts timeouts;
    // An 8-second response timeout: a Disconnect that waited for it would take 8 s, so the 3500 ms
    // bound shows the wait for QUIT is capped near 2 seconds instead.
    timeouts.responseSeconds = 8;
    ftp.setTimeouts(timeouts);
    ASSERT_TRUE(ftp.Connect(Loopback, QStringLiteral("root"), QStringLiteral("dbox2"))) << ftp.errorString().toStdString();
    QElapsedTimer timer;
    timer.start();
    ftp.Disconnect();
    EXPECT_LT(timer.elapsed(), 3500);
}

TEST_F(FtpClientTest, ADownloadStopsAtItsLimitAndKeepsTheOldFile)
{
    const QString target = local(QStringLiteral("logo-lcd"));
    ASSERT_TRUE(testfiles::write(target, "old"));
    ASSERT_TRUE(serve(QStringLiteral("logo-lcd"), QByteArray(100000, 'x')));
    ASSERT_TRUE(connect());

    // A limit one byte below the 100000 served: GetFile fails, downloadTooLarge is set, the
    // message names 99999, and "old" stays alone in the folder.
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("/logo-lcd"), target, FtpClient::Binary, 99999));
    EXPECT_TRUE(ftp.downloadTooLarge());
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("more than 99999 bytes"))) << ftp.errorString().toStdString();
    EXPECT_EQ(testfiles::read(target), "old");
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});

    EXPECT_TRUE(ftp.GetFile(QStringLiteral("/logo-lcd"), target, FtpClient::Binary, 100000));
    EXPECT_FALSE(ftp.downloadTooLarge());
    EXPECT_EQ(testfiles::read(target).size(), 100000);
}

// A size the box states is a claim, not the file's end: a services.xml that
// Neutrino rewrote between SIZE and RETR, a server that miscounts or knows
// no SIZE. Every download reads to the end of the data connection; only a
// data connection that ends before the size announced with RETR fails, and
// then the old local file stays.
TEST(FtpClient, ADownloadReadsToTheEndWhateverSizeTheBoxClaims)
{
    using SizeReply = FtpServer::SizeReply;
    // sizeOffset shifts the SIZE answer from the true 1000 bytes and claimOffset, when set, the
    // size announced with RETR: -100 claims 900, 100 claims 1100.
    struct Case
    {
        const char *what;
        SizeReply size;
        qint64 sizeOffset;
        std::optional<qint64> claimOffset;
        bool whole; // false: the download fails
    };
    // Only the last case fails, when RETR announces 1100 bytes and the data connection ends after
    // 1000.
    const Case cases[] = {
        {"SIZE 100 short", SizeReply::True, -100, {}, true},
        {"SIZE 100 long", SizeReply::True, 100, {}, true},
        {"SIZE answered 550", SizeReply::Missing, 0, {}, true},
        {"no SIZE, 150 claims 100 short", SizeReply::Refused, 0, -100, true},
        {"SIZE 100 short, 150 claims 100 short", SizeReply::True, -100, -100, true},
        {"150 claims 100 more than the box sends", SizeReply::Refused, 0, 100, false},
    };
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.sizeReply = c.size;
        options.sizeOffset = c.sizeOffset;
        options.claimOffset = c.claimOffset;
        FtpServer server(options);
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        ASSERT_TRUE(server.place(QStringLiteral("services.xml"), bytes));
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("services.xml"));
        ASSERT_TRUE(testfiles::write(target, "old"));
        CurlFtpClient ftp;
        ftp.setPort(server.port());
        ftp.setTimeouts(quickTimeouts(5));
        ASSERT_TRUE(ftp.Connect(Loopback, server.user(), server.password()));

        EXPECT_EQ(ftp.GetFile(QStringLiteral("/services.xml"), target, FtpClient::Binary), c.whole)
            << qPrintable(ftp.errorString());
        EXPECT_EQ(testfiles::read(target), c.whole ? bytes : QByteArray("old"));
        QByteArray data;
        EXPECT_EQ(ftp.GetData(QStringLiteral("/services.xml"), data, FtpClient::Binary, bytes.size()), c.whole)
            << qPrintable(ftp.errorString());
        if (c.whole) {
            EXPECT_EQ(data, bytes);
        } else {
            // 1100 in the text: the size announced, 1000 bytes plus the 100 claimed beyond them; a
            // short data connection is not a missing file.
            EXPECT_NE(ftp.failureCause(), FailureCause::FileMissing);
            EXPECT_TRUE(ftp.errorString().contains(QString::number(bytes.size() + 100)))
                << qPrintable(ftp.errorString());
        }
        // The size is a hint, also to the progress shown.
        EXPECT_LE(ftp.progress().done, ftp.progress().total == 0 ? bytes.size() : ftp.progress().total);
        EXPECT_TRUE(ftp.Connected());
    }
}
