/*
 * Tests the FTP client built on libcurl, mostly against a local test server set up by the
 * ClientAndServer fixture. The client loads libcurl only when it first connects, so the tests
 * cover a missing or wrong library, and also check that the library's file name matches the soname
 * of the installed runtime package, read straight from the ELF file. Other tests check that login
 * properties refuse changes while connected, raising ObjectError and leaving the connection
 * intact. For each transfer type, the tests confirm that the matching TYPE command reached the
 * server, using typeAt over the server's command log, and check the bytes that arrive.
 */
#include "box/curlftpclient.h"
#include "box/objecterror.h"

#include "clientandserver.h"

#include "support/ftpserver.h"
#include "support/processrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <QSet>

#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace {

// The TYPE in force when the server received the command.
QString typeAt(const QStringList &log, const QString &command)
{
    // Walks the log in order and remembers the latest TYPE line. For the log "TYPE A", "STOR x",
    // "TYPE I", "RETR x", the command "STOR x" gives "TYPE A". A command sent before any TYPE
    // gives an empty string.
    QString type;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("TYPE ")))
            type = line;
        if (line == command)
            return type;
    }
    // The command never arrived, so the result names it and a failed comparison shows what was
    // missing.
    return QStringLiteral("(no %1)").arg(command);
}

using CurlFtpClientTest = ClientAndServer<CurlFtpClient>;

// libcurl is opened only by the first connect; a system without it (or with
// something else under its name) gets a failed connection and the reason,
// no crash and no exception.
TEST(CurlFtpClient, WithoutAUsableLibcurlConnectFailsAndSaysWhy)
{
    // Each case pairs the file the client is told to load with a phrase its error must contain.
    struct Case { const char *libraryFile; const char *reason; };
    // The first case is a file that does not exist. The second is a real library without curl's
    // symbols, so loading works but finding curl_global_init fails.
    const Case cases[] = {{"libcurl-absent.so.4", "cannot be loaded"}, {"libm.so.6", "curl_global_init"}};
    for (const Case &c : cases) {
        CurlFtpClient ftp{QLatin1String(c.libraryFile)};
        // The second attempt must fail the same way, with the same reason, instead of reusing a
        // half-loaded library.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_FALSE(ftp.connect(Loopback, QStringLiteral("box"), QStringLiteral("dbox2"))) << c.libraryFile;
            EXPECT_FALSE(ftp.isConnected()) << c.libraryFile;
            EXPECT_TRUE(ftp.errorString().contains(QLatin1String(c.libraryFile))) << qPrintable(ftp.errorString());
            EXPECT_TRUE(ftp.errorString().contains(QLatin1String(c.reason))) << qPrintable(ftp.errorString());
        }
        // Without a connection, a transfer raises ObjectError rather than returning false.
        // Disconnecting also reports false.
        EXPECT_THROW(ftp.getFile(QStringLiteral("logo-lcd"), QStringLiteral("/nonexistent")), ObjectError);
        EXPECT_FALSE(ftp.disconnect());
    }
}

namespace {

// The DT_SONAME of a 64-bit shared library, or empty.
QByteArray sharedObjectName(const QString &path)
{
    const QByteArray elf = testfiles::read(path);
    // Gives a pointer only when the whole range lies inside the file, and null otherwise, so every
    // later read is bounds-checked.
    const auto at = [&elf](quint64 offset, quint64 size) {
        return offset + size <= quint64(elf.size()) ? elf.constData() + offset : nullptr;
    };
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(at(0, sizeof(Elf64_Ehdr)));
    // Anything that is not a 64-bit ELF file yields an empty name.
    if (!header || memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    // A section header table that runs past the end of the file gives null, and the loop below
    // then never runs.
    const auto *sections =
        reinterpret_cast<const Elf64_Shdr *>(at(header->e_shoff, quint64(header->e_shnum) * sizeof(Elf64_Shdr)));
    for (int i = 0; sections && i < header->e_shnum; ++i) {
        const Elf64_Shdr &dynamic = sections[i];
        // Only dynamic sections whose linked string table index exists are read.
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr &strings = sections[dynamic.sh_link];
        const auto *entries = reinterpret_cast<const Elf64_Dyn *>(at(dynamic.sh_offset, dynamic.sh_size));
        // The DT_SONAME value is an offset into the linked string table. qstrnlen stops at the end
        // of that table, so an unterminated name is cut off there.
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
TEST_F(CurlFtpClientTest, OpensLibcurlByTheNameOfTheRuntimePackagesLibrary)
{
    testprocess::Options options;
    // `dpkg-query -L` lists the files that the installed package owns. A nonzero exit means the
    // package is absent, and the test is skipped.
    options.arguments = {QStringLiteral("-L"), QStringLiteral("libcurl4")};
    options.timeoutMs = 10000;
    const testprocess::Run dpkg = testprocess::run(QStringLiteral("dpkg-query"), options);
    if (dpkg.exitCode != 0)
        GTEST_SKIP() << "no Debian package libcurl4 here";
    QSet<QByteArray> runtimeNames;
    for (const QString &file : dpkg.out.split(u'\n')) {
        const QFileInfo info(file);
        // Keeps only regular files named libcurl.so*. The symlinks that point at the same library
        // are skipped.
        if (info.fileName().startsWith(QLatin1String("libcurl.so")) && info.isFile() && !info.isSymLink())
            runtimeNames << sharedObjectName(file);
    }
    // Differing sonames, or none at all, would mean the package holds more than one library, or
    // that the file could not be read as ELF.
    ASSERT_EQ(runtimeNames.size(), 1) << "libcurl4 holds one library";
    const QByteArray soname = *runtimeNames.begin();
    EXPECT_EQ(CurlLibraryFile.toStdString(), soname.toStdString());

    // One transfer by the default client, then: which libcurl is loaded,
    // under which name.
    ASSERT_TRUE(serve(QStringLiteral("f.bin"), "bytes"));
    // Connecting and transferring make the client load libcurl, so that the check below sees the
    // library it really uses.
    ASSERT_TRUE(connect()) << qPrintable(ftp.errorString());
    QByteArray held;
    EXPECT_TRUE(ftp.getData(QStringLiteral("f.bin"), held, 100));
    EXPECT_EQ(held, "bytes");
    QStringList loaded;
    // dl_iterate_phdr visits every object loaded into the process. The callback returns 0 so the
    // walk continues, and it collects the base names starting with "libcurl".
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *names) {
            const QString name = QFileInfo(QFile::decodeName(info->dlpi_name)).fileName();
            if (name.startsWith(QLatin1String("libcurl")))
                *static_cast<QStringList *>(names) << name;
            return 0;
        },
        &loaded);
    // The names are joined with spaces, so a second libcurl loaded under another name would make
    // this comparison fail.
    EXPECT_EQ(loaded.join(u' ').toStdString(), soname.toStdString());
}

TEST(CurlFtpClient, DefaultsAreThoseOfTheBox)
{
    // A fresh client starts in active mode with the binary transfer type.
    const CurlFtpClient ftp;
    EXPECT_FALSE(ftp.passiveMode());
    EXPECT_EQ(int(ftp.transferType()), int(CurlFtpClient::TransferType::Binary));
}

// The login data kept between connections: locked while connected, and
// filling in for the empty arguments of connect.
TEST_F(CurlFtpClientTest, TheLoginCannotChangeWhileConnected)
{
    // Each case gives a label, an action that tries to change the login, and the source and
    // description the raised ObjectError must carry.
    struct Case
    {
        const char *what;
        std::function<void(CurlFtpClient &)> action;
        const char *source;
        QString description;
    };
    const QString propertyLocked = QStringLiteral(
        "Diese Eigenschaft kann nicht geändert werden während eine Verbindung zum FTP Server besteht");
    const Case cases[] = {
        {"Host", [](CurlFtpClient &f) { f.setHost(QStringLiteral("127.9.9.9")); }, "cFTP::Host_Let", propertyLocked},
        {"User", [](CurlFtpClient &f) { f.setUser(QStringLiteral("root")); }, "cFTP::User_Let", propertyLocked},
        {"Password", [](CurlFtpClient &f) { f.setPassword(QStringLiteral("x")); }, "cFTP::Password_Let",
         propertyLocked},
        {"Connect twice",
         [](CurlFtpClient &f) { f.connect(QStringLiteral("127.9.9.9"), QStringLiteral("u"), QStringLiteral("p")); },
         "cFTP::Connect", QStringLiteral("Es besteht bereits eine Verbindung zum FTP Server 127.0.0.1")},
    };
    ASSERT_TRUE(serve(QStringLiteral("f.bin"), "box file"));
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        try {
            c.action(ftp);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const ObjectError &e) {
            // Every refusal carries the same error number, whatever the property.
            EXPECT_EQ(e.number(), 0x800407D7) << c.what;
            EXPECT_EQ(e.source(), QLatin1String(c.source)) << c.what;
            EXPECT_EQ(e.description(), c.description) << c.what;
        }
        // After each refusal, the connection and all three stored login values are unchanged.
        EXPECT_TRUE(ftp.isConnected()) << c.what;
        EXPECT_EQ(ftp.host(), Loopback) << c.what;
        EXPECT_EQ(ftp.user(), m_server.user()) << c.what;
        EXPECT_EQ(ftp.password(), m_server.password()) << c.what;
    }
    EXPECT_TRUE(ftp.getFile(QStringLiteral("f.bin"), local("f.bin")));
    EXPECT_EQ(testfiles::read(local("f.bin")), "box file");
    // Only one connection reached the server, so the refused second connect opened none.
    EXPECT_EQ(m_server.connections(), 1);

    // Disconnect forgets them; stored values fill in for empty arguments.
    ftp.disconnect();
    // Disconnecting clears the stored user and password.
    for (const QString &value : {ftp.user(), ftp.password()})
        EXPECT_TRUE(value.isEmpty()) << qPrintable(value);
    ftp.setHost(Loopback);
    ftp.setUser(m_server.user());
    ftp.setPassword(m_server.password());
    // All three arguments are empty, so the values set just before are used, and the connect
    // succeeds.
    EXPECT_TRUE(ftp.connect(QString(), QString(), QString()));
}

TEST_F(CurlFtpClientTest, TransferTypeReachesTheServerAndBinaryIsByteExact)
{
    const QByteArray all = allByteValues();
    QByteArray asciiDownload = all;
    // This server sends LF as CR LF in ASCII type; the client keeps that.
    asciiDownload.replace("\n", "\r\n");
    using Type = CurlFtpClient::TransferType;
    struct Case { Type type; const char *typeCommand; QByteArray downloaded; };
    // Binary downloads must return the 256 bytes unchanged. ASCII downloads come back with each LF
    // as CR LF.
    const Case cases[] = {{Type::Binary, "TYPE I", all}, {Type::Ascii, "TYPE A", asciiDownload}};

    ASSERT_TRUE(testfiles::write(local("all.bin"), all));
    ASSERT_TRUE(connect());
    for (const Case &c : cases) {
        // The file name comes from the type's number, so each case writes and reads a file of its
        // own.
        const QString name = QStringLiteral("type%1.bin").arg(int(c.type));
        ftp.setTransferType(c.type);
        ASSERT_TRUE(ftp.putFile(local("all.bin"), name)) << qPrintable(ftp.errorString());
        // The type in force when the server received the upload must be the one just set.
        EXPECT_EQ(typeAt(m_server.log(), "STOR " + name), QLatin1String(c.typeCommand));
        // No CR LF among the bytes, so the server has nothing to convert.
        EXPECT_EQ(testfiles::read(m_server.file(name)), all) << c.typeCommand;

        const QString target = local(name);
        ASSERT_TRUE(ftp.getFile(name, target)) << qPrintable(ftp.errorString());
        // The same check for the download, which follows the upload under the same type.
        EXPECT_EQ(typeAt(m_server.log(), "RETR " + name), QLatin1String(c.typeCommand));
        EXPECT_EQ(testfiles::read(target), c.downloaded) << c.typeCommand;
    }
}

} // namespace

// A server that does not convert line ends in ASCII type stores and returns
// every byte unchanged: the client itself only asks for the type.
TEST(CurlFtpClientVsftpd, AsciiTypeOnlyAsksTheServerAndLeavesTheBytesAlone)
{
    // This test runs only where the real vsftpd server can be started.
    if (!FtpServer::vsftpdAvailable())
        GTEST_SKIP() << "needs root and vsftpd";
    FtpServer::Options options;
    options.kind = FtpServer::Kind::Vsftpd;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.makeFolder(QStringLiteral("box")));
    QTemporaryDir local;
    // The explicit length 14 keeps the whole literal, mixing LF, CR LF, lone CR and repeated line
    // ends. A NUL byte, all byte values and a trailing lone CR follow.
    const QByteArray bytes = QByteArray("a\nb\r\nc\rd\x1a\r\r\n\n\n", 14) + QByteArray(1, '\0')
        + allByteValues() + "\r";
    ASSERT_TRUE(testfiles::write(local.filePath("lines.txt"), bytes));

    CurlFtpClient ftp;
    FtpClient::Timeouts timeouts;
    timeouts.responseSeconds = 5;
    ftp.setTimeouts(timeouts);
    ASSERT_TRUE(ftp.connect(server.host(), server.user(), server.password())) << qPrintable(ftp.errorString());
    // Binary after ASCII must switch the server back.
    using Type = CurlFtpClient::TransferType;
    struct Case { Type type; const char *name; const char *typeCommand; };
    // The order ASCII, binary, ASCII tests the switch in both directions.
    const Case cases[] = {{Type::Ascii, "a1.txt", "TYPE A"}, {Type::Binary, "i.txt", "TYPE I"},
                          {Type::Ascii, "a2.txt", "TYPE A"}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        ftp.setTransferType(c.type);
        ASSERT_TRUE(ftp.putFile(local.filePath("lines.txt"), "/box/" + name)) << qPrintable(ftp.errorString());
        EXPECT_EQ(typeAt(server.log(), "STOR " + name), QLatin1String(c.typeCommand));
        // Even in ASCII type, the stored file equals the uploaded bytes, because this server
        // converts nothing.
        EXPECT_EQ(testfiles::read(server.file("box/" + name)), bytes) << c.name;

        ASSERT_TRUE(ftp.getFile("/box/" + name, local.filePath(name))) << qPrintable(ftp.errorString());
        EXPECT_EQ(typeAt(server.log(), "RETR " + name), QLatin1String(c.typeCommand));
        // The download is byte-identical as well, for every type.
        EXPECT_EQ(testfiles::read(local.filePath(name)), bytes) << c.name;
    }
}
