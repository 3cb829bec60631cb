// What every FtpClient must do, against real servers on loopback: each
// implementation listed in ClientTypes runs every test here. What only one
// library needs proving stays beside it (curlftpclient_test.cpp).

#include "box/curlftpclient.h"
#include "box/objecterror.h"

#include "clientandserver.h"

#include "support/ftpserver.h"
#include "support/loopbacklistener.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using ClientTypes = ::testing::Types<CurlFtpClient>;

// Builds a new Client and returns it as the FtpClient interface, so tests that make their own
// clients call only what the interface declares.
template <typename Client>
std::unique_ptr<FtpClient> makeClient()
{
    return std::make_unique<Client>();
}

using testnet::LoopbackListener;

// What every test sees through the interface alone.
template <typename Client>
class FtpClientContract : public ClientAndServer<Client>
{
};

// A client with servers of the test's own.
template <typename Client>
class FtpClientOnItsOwn : public ::testing::Test
{
protected:
    // Static and building a new object on every call, so a test that loops over cases can give
    // each case a client with no connection, settings or error text left from the case before.
    static std::unique_ptr<FtpClient> client() { return makeClient<Client>(); }
};

TYPED_TEST_SUITE(FtpClientContract, ClientTypes);
TYPED_TEST_SUITE(FtpClientOnItsOwn, ClientTypes);

TYPED_TEST(FtpClientOnItsOwn, DefaultsAreThoseOfTheBox)
{
    const std::unique_ptr<FtpClient> ftp = this->client();
    EXPECT_EQ(ftp->port(), 21);
    EXPECT_FALSE(ftp->isConnected());
    const FtpClient::Timeouts timeouts = ftp->timeouts();
    EXPECT_EQ(timeouts.connectSeconds, 10);
    EXPECT_EQ(timeouts.responseSeconds, 15);
    EXPECT_EQ(timeouts.dataConnectionSeconds, 10);
    EXPECT_EQ(timeouts.lowSpeedSeconds, 20);
}

// Three logins on one object: the right one, a wrong password and an unknown user; only the first
// connects, every refusal reports LoginRefused, and host() holds the address given even when the
// login fails.
TYPED_TEST(FtpClientContract, ConnectLogsInOnlyWithTheRightLogin)
{
    // The fixture derives from ClientAndServer<Client>, a base that depends on the template
    // parameter, so its members are reached through this->; binding a reference keeps the calls
    // below short.
    FtpClient &ftp = this->ftp;
    FtpServer &server = this->m_server;
    struct Case { QString user; QString password; bool connects; };
    const Case cases[] = {
        {server.user(), server.password(), true},
        {server.user(), QStringLiteral("wrong"), false},
        {QStringLiteral("nobody"), server.password(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ftp.connect(Loopback, c.user, c.password), c.connects) << qPrintable(c.user + " " + c.password);
        EXPECT_EQ(ftp.isConnected(), c.connects);
        EXPECT_EQ(ftp.host(), Loopback);
        if (!c.connects) {
            EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::LoginRefused));
        }
        // Without this the next case's connect would run on an open connection, which
        // MisuseRaisesTheTableErrorsAndChangesNothing shows raises an ObjectError instead of
        // returning false.
        ftp.disconnect();
    }
    // A refused login leaves the object ready for the next attempt.
    EXPECT_FALSE(ftp.connect(Loopback, server.user(), QStringLiteral("wrong")));
    // The fixture's own login with the server's user and password; success must also clear the
    // LoginRefused cause and the error text the refused attempt just left.
    EXPECT_TRUE(this->connect());
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::None));
    EXPECT_TRUE(ftp.errorString().isEmpty());
}

TYPED_TEST(FtpClientOnItsOwn, ConnectFailsQuietlyWithoutAServer)
{
    // One port where nothing listens and one where a listener holds the connection without a word,
    // so one case fails on the TCP connect and the other while waiting for a reply.
    const LoopbackListener closed(LoopbackListener::Behaviour::Refuse);
    const LoopbackListener frozen(LoopbackListener::Behaviour::HoldSilent);
    ASSERT_NE(closed.port(), 0);
    ASSERT_NE(frozen.port(), 0);
    struct Case { const char *what; quint16 port; };
    const Case cases[] = {{"nothing listening", closed.port()}, {"server never answers", frozen.port()}};
    for (const Case &c : cases) {
        // A new client for each case, so the error text checked at the end cannot be one left over
        // by the previous case.
        const std::unique_ptr<FtpClient> ftp = this->client();
        ftp->setPort(c.port);
        FtpClient::Timeouts timeouts;
        timeouts.connectSeconds = 1;
        timeouts.responseSeconds = 1;
        ftp->setTimeouts(timeouts);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ftp->connect(Loopback, QStringLiteral("box"), QStringLiteral("dbox2"))) << c.what;
        // 8000 ms leaves room above the 1-second timeouts for a slow machine and still catches a
        // client that fell back to the 10- and 15-second defaults checked in
        // DefaultsAreThoseOfTheBox.
        EXPECT_LT(clock.elapsed(), 8000) << c.what << ": the timeout was not honoured";
        EXPECT_FALSE(ftp->isConnected()) << c.what;
        EXPECT_FALSE(ftp->errorString().isEmpty()) << c.what;
    }
}

// Each case is a call the client must refuse by throwing ObjectError with an exact number, source
// and description, while the connection state stays as it was: five calls made unconnected, then a
// connect made while connected.
TYPED_TEST(FtpClientContract, MisuseRaisesTheTableErrorsAndChangesNothing)
{
    FtpClient &ftp = this->ftp;
    struct Case
    {
        const char *what;
        bool connected;
        std::function<void(FtpClient &)> action;
        quint32 number;
        const char *source;
        QString description;
    };
    const QString noConnection = QStringLiteral("Keine Verbindung zum FTP Server");
    const QString a = this->local("a");
    QByteArray data;
    const Case cases[] = {
        {"getFile unconnected", false, [&](FtpClient &f) { f.getFile(QStringLiteral("a"), a); }, 0x800407D5,
         "cFTP::GetFile", noConnection},
        {"putFile unconnected", false, [&](FtpClient &f) { f.putFile(a, QStringLiteral("a")); }, 0x800407D5,
         "cFTP::PutFile", noConnection},
        {"getData unconnected", false, [&](FtpClient &f) { f.getData(QStringLiteral("a"), data, 10); }, 0x800407D5,
         "cFTP::GetData", noConnection},
        {"rename unconnected", false, [](FtpClient &f) { f.rename(QStringLiteral("a"), QStringLiteral("b")); },
         0x800407D5, "cFTP::RenameFile", noConnection},
        {"remove unconnected", false, [](FtpClient &f) { f.remove(QStringLiteral("a")); }, 0x800407D5,
         "cFTP::DeleteFile", noConnection},
        {"connect twice", true,
         [](FtpClient &f) { f.connect(QStringLiteral("127.9.9.9"), QStringLiteral("u"), QStringLiteral("p")); },
         0x800407D7, "cFTP::Connect", QStringLiteral("Es besteht bereits eine Verbindung zum FTP Server 127.0.0.1")},
    };
    ASSERT_TRUE(this->serve(QStringLiteral("f.bin"), "box file"));
    for (const Case &c : cases) {
        // Connects only when the case needs a connection and none is open, so every connected case
        // shares one control connection, which the count of 1 at the end relies on.
        if (c.connected && !ftp.isConnected()) {
            ASSERT_TRUE(this->connect());
        }
        try {
            c.action(ftp);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const ObjectError &e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            EXPECT_EQ(e.source(), QLatin1String(c.source)) << c.what;
            EXPECT_EQ(e.description(), c.description) << c.what;
        }
        EXPECT_EQ(ftp.isConnected(), c.connected) << c.what;
        if (c.connected) {
            EXPECT_EQ(ftp.host(), Loopback) << c.what;
        }
    }
    // The connection the errors were raised on still works, and is the same one.
    EXPECT_TRUE(ftp.getFile(QStringLiteral("f.bin"), this->local("f.bin")));
    EXPECT_EQ(testfiles::read(this->local("f.bin")), "box file");
    // One server connection in total shows that neither a throw nor the refused second connect
    // reconnected or dropped the login.
    EXPECT_EQ(this->m_server.connections(), 1);
}

// After a connect, disconnect must clear host and directory, and a later connect with all three
// arguments empty must fail without contacting the server.
TYPED_TEST(FtpClientContract, DisconnectForgetsTheLoginSoAnEmptyConnectContactsNothing)
{
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->connect());
    ftp.setDirectory(QStringLiteral("/"));
    EXPECT_FALSE(ftp.disconnect());
    EXPECT_FALSE(ftp.disconnect());
    EXPECT_FALSE(ftp.isConnected());
    for (const QString &value : {ftp.host(), ftp.directory()})
        EXPECT_TRUE(value.isEmpty()) << qPrintable(value);

    EXPECT_FALSE(ftp.connect(QString(), QString(), QString()));
    EXPECT_EQ(this->m_server.connections(), 1);
}

// Every byte value there and back, and a TYPE I on the wire: a box that
// converts line ends in ASCII type must never see one.
TYPED_TEST(FtpClientContract, EveryByteMovesUnchanged)
{
    FtpClient &ftp = this->ftp;
    // The CR LF, LF and CR appended put every line-end form into the data, so a conversion on
    // either side would change the length or the bytes.
    const QByteArray all = allByteValues() + "\r\n\n\r";
    ASSERT_TRUE(testfiles::write(this->local("all.bin"), all));
    ASSERT_TRUE(this->connect());
    ASSERT_TRUE(ftp.putFile(this->local("all.bin"), QStringLiteral("all.bin"))) << qPrintable(ftp.errorString());
    EXPECT_EQ(testfiles::read(this->m_server.file(QStringLiteral("all.bin"))), all);
    ASSERT_TRUE(ftp.getFile(QStringLiteral("all.bin"), this->local("back.bin"))) << qPrintable(ftp.errorString());
    EXPECT_EQ(testfiles::read(this->local("back.bin")), all);
    QByteArray data;
    ASSERT_TRUE(ftp.getData(QStringLiteral("all.bin"), data, all.size()));
    EXPECT_EQ(data, all);
    const QStringList log = this->m_server.log();
    EXPECT_TRUE(log.filter(QStringLiteral("TYPE A")).isEmpty()) << qPrintable(log.join(u'|'));
}

// The target holds 7680 bytes of 0xff; a failed getFile must leave them untouched with no second
// file beside them, and the 3-byte download after it must leave a 3-byte file, not "new" followed
// by 7677 old bytes.
TYPED_TEST(FtpClientContract, FailedDownloadKeepsTheOldFileAndTheConnection)
{
    FtpClient &ftp = this->ftp;
    const QString target = this->local(QStringLiteral("logo-lcd"));
    ASSERT_TRUE(testfiles::write(target, QByteArray(7680, '\xff')));
    ASSERT_TRUE(this->serve(QStringLiteral("boot/logo-lcd"), "new"));
    ASSERT_TRUE(this->connect());

    EXPECT_FALSE(ftp.getFile(QStringLiteral("/boot/missing"), target));
    EXPECT_FALSE(ftp.errorString().isEmpty());
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::FileMissing));
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(testfiles::read(target), QByteArray(7680, '\xff'));
    // Listing only regular files catches any partial or temporary download left in the folder next
    // to the target.
    EXPECT_EQ(QDir(this->m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});

    // A longer file is overwritten completely, not just written over.
    EXPECT_TRUE(ftp.getFile(QStringLiteral("/boot/logo-lcd"), target));
    EXPECT_EQ(testfiles::read(target), "new");
    EXPECT_EQ(QDir(this->m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});
    EXPECT_EQ(this->m_server.connections(), 1);
}

// Four calls that fail on the PC side: a target folder that does not exist, an empty target path,
// a source file that does not exist and an empty source path. Each must return false without
// throwing and without harming the connection.
TYPED_TEST(FtpClientContract, LocalFailuresAreFalseResults)
{
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("f.bin"), "box file"));
    ASSERT_TRUE(this->connect());
    EXPECT_FALSE(ftp.getFile(QStringLiteral("f.bin"), this->local("no/such/folder/f.bin")));
    EXPECT_FALSE(ftp.getFile(QStringLiteral("f.bin"), QString()));
    EXPECT_FALSE(ftp.putFile(this->local("missing.bin"), QStringLiteral("f.bin")));
    EXPECT_FALSE(ftp.putFile(QString(), QStringLiteral("f.bin")));
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(testfiles::read(this->m_server.file(QStringLiteral("f.bin"))), "box file");
    EXPECT_TRUE(this->m_server.log().filter(QStringLiteral("STOR")).isEmpty());
}

// Each case connects afresh, sets its directories in turn, reads back directory() and downloads
// f.bin by a relative or absolute path; as each f.bin holds its folder's name, a wrong path shows
// up as wrong content.
TYPED_TEST(FtpClientContract, PathsAreAbsoluteOrRelativeToTheCurrentDirectory)
{
    FtpClient &ftp = this->ftp;
    // Each folder holds an f.bin naming the folder.
    for (const QString &folder : {QString(), QStringLiteral("sub/"), QStringLiteral("sub/inner/"),
                                  QStringLiteral("a b/")})
        ASSERT_TRUE(this->serve(folder + QStringLiteral("f.bin"), folder.toUtf8()));
    struct Case
    {
        QStringList directories; // set one after the other
        QString directory;       // directory() afterwards
        QString remote;
        QByteArray content;
    };
    // directory() returns the last value set as given, not the path reached: after sub then inner
    // it is inner, and sub\inner keeps its backslash; setting the file f.bin as a directory counts
    // as refused, just like the missing folder.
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
        ASSERT_TRUE(this->connect());
        for (const QString &directory : c.directories)
            EXPECT_NO_THROW(ftp.setDirectory(directory)) << qPrintable(what);
        EXPECT_EQ(ftp.directory(), c.directory) << qPrintable(what);
        const QString target = this->local(QStringLiteral("f.bin"));
        // Removes the previous case's download, since a failed getFile keeps the old file and its
        // content could then pass the check below.
        QFile::remove(target);
        EXPECT_TRUE(ftp.getFile(c.remote, target)) << qPrintable(what + ": " + ftp.errorString());
        EXPECT_EQ(testfiles::read(target), c.content) << qPrintable(what);
        ftp.disconnect();
    }
    // Backslashes reach the server as slashes.
    EXPECT_TRUE(this->m_server.log().contains(QStringLiteral("CWD sub/inner")));
}

TYPED_TEST(FtpClientContract, DirectoryNeedsAConnection)
{
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("sub/f.bin"), "x"));
    EXPECT_NO_THROW(ftp.setDirectory(QStringLiteral("sub")));
    EXPECT_TRUE(ftp.directory().isEmpty());
    EXPECT_EQ(this->m_server.connections(), 0);
}

// Unless the PC is to open them, the box opens the data connections
// (PORT), all over one control connection.
TYPED_TEST(FtpClientContract, OneActiveModeControlConnectionFromConnectToDisconnect)
{
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("boot/logo-fb"), QByteArray(4096, 'x')));
    ASSERT_TRUE(testfiles::write(this->local("logo-lcd"), QByteArray(7680, '\0')));
    ASSERT_TRUE(this->connect());
    EXPECT_TRUE(ftp.getFile(QStringLiteral("/boot/logo-fb"), this->local("logo-fb")));
    EXPECT_TRUE(ftp.putFile(this->local("logo-lcd"), QStringLiteral("/boot/logo-lcd")));
    // A refused download in the middle of the session must not cost the control connection, which
    // the single CONNECT below checks.
    EXPECT_FALSE(ftp.getFile(QStringLiteral("/boot/none"), this->local("none")));
    ftp.setDirectory(QStringLiteral("/boot"));
    // Refused, so the directory stays /boot and the relative copy below lands at boot/copy, which
    // the last check finds at 7680 bytes.
    ftp.setDirectory(QStringLiteral("/missing"));
    EXPECT_TRUE(ftp.putFile(this->local("logo-lcd"), QStringLiteral("copy")));
    ftp.disconnect();

    const QStringList log = this->m_server.log();
    // Exactly one CONNECT entry: every transfer and directory change used the control connection
    // opened by connect.
    EXPECT_EQ(log.count(QStringLiteral("CONNECT")), 1) << qPrintable(log.join(u'|'));
    EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^PORT "))).isEmpty());
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^(PASV|EPSV|EPRT)"))).isEmpty());
    EXPECT_EQ(log.constLast(), QStringLiteral("QUIT"));
    EXPECT_EQ(testfiles::read(this->m_server.file(QStringLiteral("boot/copy"))).size(), 7680);
}

// Behind a firewall that refuses the box's connections back, only a PC
// that opens the data connections itself (passive mode) gets through;
// the box opening them stays the default.
TYPED_TEST(FtpClientOnItsOwn, ThePcOpensTheDataConnectionsWhenAsked)
{
    // With active data connections refused, the BoxOpens pass must fail its download with
    // ActiveRefused and the PcOpens pass must succeed.
    FtpServer::Options options;
    options.refuseActive = true;
    FtpServer server(options);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    ASSERT_TRUE(server.place(QStringLiteral("f.bin"), "bytes"));
    const QTemporaryDir dir;
    for (DataConnections data : {DataConnections::BoxOpens, DataConnections::PcOpens}) {
        const bool pcOpens = data == DataConnections::PcOpens;
        const std::unique_ptr<FtpClient> ftp = this->client();
        ftp->setPort(server.port());
        // The refused PORT fails at once; the passive download must not
        // fail only because a busy machine kept the server from answering
        // within a second.
        FtpClient::Timeouts timeouts = quickTimeouts(1);
        // The chained assignment sets all three to 10, so only the fields these leave, such as the
        // data connection timeout, stay as quickTimeouts(1) set them.
        timeouts.connectSeconds = timeouts.responseSeconds = timeouts.lowSpeedSeconds = 10;
        ftp->setTimeouts(timeouts);
        ASSERT_TRUE(ftp->connect(server.host(), server.user(), server.password(), data));
        EXPECT_EQ(ftp->getFile(QStringLiteral("f.bin"), dir.filePath(QStringLiteral("f"))), pcOpens) << pcOpens;
        if (!pcOpens) {
            EXPECT_EQ(int(ftp->failureCause()), int(FailureCause::ActiveRefused));
        }
    }
    EXPECT_EQ(testfiles::read(dir.filePath(QStringLiteral("f"))), "bytes");
    const QStringList log = server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("PASV")));
    // One RETR in the log is the PcOpens pass's; two would mean the BoxOpens pass sent its RETR
    // after the server refused PORT.
    EXPECT_EQ(log.filter(QStringLiteral("RETR")).size(), 1) << "active mode got past the refused PORT";
}

// The server drops the control connection once, either after 0.3 seconds idle or when RETR
// arrives; getFile must still succeed and leave the client connected, over a second connection the
// server counts.
TYPED_TEST(FtpClientOnItsOwn, ATransferSurvivesAControlConnectionTheServerClosed)
{
    struct Case { const char *what; double idleSeconds; const char *dropOnce; };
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
        const std::unique_ptr<FtpClient> ftp = this->client();
        ftp->setPort(server.port());
        ASSERT_TRUE(ftp->connect(Loopback, server.user(), server.password()));
        if (c.idleSeconds > 0)
            QThread::msleep(800);
        EXPECT_TRUE(ftp->getFile(QStringLiteral("f.bin"), target)) << c.what << ": " << qPrintable(ftp->errorString());
        EXPECT_EQ(testfiles::read(target), "x") << c.what;
        EXPECT_TRUE(ftp->isConnected()) << c.what;
        EXPECT_EQ(server.connections(), 2) << c.what << ": " << qPrintable(server.log().join(u'|'));
    }
}

// The read-back into memory: the whole file, a file longer than allowed
// stops at the limit, a missing one fails, and the connection stays usable.
TYPED_TEST(FtpClientContract, GetDataReadsIntoMemoryWithinItsLimit)
{
    FtpClient &ftp = this->ftp;
    // i * 7 is truncated to char, e.g. i = 37 gives 259, stored as 3; 70000 bytes is more than
    // 65536, so a count held in 16 bits would wrap.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(this->serve("boot/f.bin", bytes));
    ASSERT_TRUE(this->connect());
    QByteArray data;
    EXPECT_TRUE(ftp.getData(QStringLiteral("/boot/f.bin"), data, bytes.size()));
    EXPECT_EQ(data, bytes);
    // With a limit of 1000 the read must fail and keep no more than 1001 bytes, the limit plus
    // one.
    EXPECT_FALSE(ftp.getData(QStringLiteral("/boot/f.bin"), data, 1000));
    EXPECT_LE(data.size(), 1001);
    // The limit is the reason, not a write that failed.
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::TooLarge));
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("more than 1000 bytes"))) << qPrintable(ftp.errorString());
    EXPECT_FALSE(ftp.getData(QStringLiteral("/boot/missing"), data, 10));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::FileMissing));
    // The same buffer again: after two failures the full read must give back exactly the 70000
    // bytes, not the earlier bytes with more appended.
    EXPECT_TRUE(ftp.getData(QStringLiteral("/boot/f.bin"), data, bytes.size()));
    EXPECT_EQ(data, bytes);
}

namespace {

// A server that logs in anyone and answers every command but QUIT, which it
// leaves unanswered with the connection open, as a box that froze would.
QByteArray answerAllButQuit(const QByteArray &line)
{
    // Only the first word counts, uppercased, so "quit" and "QUIT" are both QUIT.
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

TYPED_TEST(FtpClientOnItsOwn, DisconnectWaitsForTheQuitAnswerTwoSecondsAtMost)
{
    const LoopbackListener server("220 ready\r\n", answerAllButQuit);
    ASSERT_NE(server.port(), 0);
    const std::unique_ptr<FtpClient> ftp = this->client();
    ftp->setPort(server.port());
    FtpClient::Timeouts timeouts;
    // With an 8-second response timeout, a disconnect that waited that long for the QUIT answer
    // would take 8 s; the 3500 ms bound is the 2 seconds plus margin.
    timeouts.responseSeconds = 8;
    ftp->setTimeouts(timeouts);
    ASSERT_TRUE(ftp->connect(Loopback, QStringLiteral("root"), QStringLiteral("dbox2")))
        << ftp->errorString().toStdString();
    QElapsedTimer timer;
    timer.start();
    ftp->disconnect();
    EXPECT_LT(timer.elapsed(), 3500);
}

// 100000 bytes served: a limit of 99999 is one byte short, so getFile fails with TooLarge, the
// message names the limit and the local "old" stays alone in its folder; a limit of exactly 100000
// then passes.
TYPED_TEST(FtpClientContract, ADownloadStopsAtItsLimitAndKeepsTheOldFile)
{
    FtpClient &ftp = this->ftp;
    const QString target = this->local(QStringLiteral("logo-lcd"));
    ASSERT_TRUE(testfiles::write(target, "old"));
    ASSERT_TRUE(this->serve(QStringLiteral("logo-lcd"), QByteArray(100000, 'x')));
    ASSERT_TRUE(this->connect());

    EXPECT_FALSE(ftp.getFile(QStringLiteral("/logo-lcd"), target, 99999));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::TooLarge));
    EXPECT_TRUE(ftp.errorString().contains(QLatin1String("more than 99999 bytes"))) << ftp.errorString().toStdString();
    EXPECT_EQ(testfiles::read(target), "old");
    EXPECT_EQ(QDir(this->m_local.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo-lcd")});

    EXPECT_TRUE(ftp.getFile(QStringLiteral("/logo-lcd"), target, 100000));
    EXPECT_NE(int(ftp.failureCause()), int(FailureCause::TooLarge));
    EXPECT_EQ(testfiles::read(target).size(), 100000);
}

// A size the box states is a claim, not the file's end: a services.xml that
// Neutrino rewrote between SIZE and RETR, a server that miscounts or knows
// no SIZE. Every download reads to the end of the data connection; only a
// data connection that ends before the size announced with RETR fails, and
// then the old local file stays.
TYPED_TEST(FtpClientOnItsOwn, ADownloadReadsToTheEndWhateverSizeTheBoxClaims)
{
    using SizeReply = FtpServer::SizeReply;
    // sizeOffset shifts the SIZE answer away from the true length and claimOffset, when set, the
    // size announced with RETR; with the 1000 bytes served, -100 means 900 is claimed and 100
    // means 1100.
    struct Case
    {
        const char *what;
        SizeReply size;
        qint64 sizeOffset;
        std::optional<qint64> claimOffset;
        bool whole; // false: the download fails
    };
    // Only the last case fails: RETR announces 1100 bytes and the data connection ends after 1000.
    // A SIZE answer, too short or too long, never decides.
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
        FtpServer server(sizeClaims(c.size, c.sizeOffset, c.claimOffset));
        ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
        ASSERT_TRUE(server.place(QStringLiteral("services.xml"), bytes));
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("services.xml"));
        ASSERT_TRUE(testfiles::write(target, "old"));
        const std::unique_ptr<FtpClient> ftp = this->client();
        ftp->setPort(server.port());
        ftp->setTimeouts(quickTimeouts(5));
        ASSERT_TRUE(ftp->connect(Loopback, server.user(), server.password()));

        EXPECT_EQ(ftp->getFile(QStringLiteral("/services.xml"), target), c.whole) << qPrintable(ftp->errorString());
        EXPECT_EQ(testfiles::read(target), c.whole ? bytes : QByteArray("old"));
        QByteArray data;
        // The in-memory read must give the same verdict as getFile, with the limit set to the 1000
        // bytes actually sent.
        EXPECT_EQ(ftp->getData(QStringLiteral("/services.xml"), data, bytes.size()), c.whole)
            << qPrintable(ftp->errorString());
        if (c.whole) {
            EXPECT_EQ(data, bytes);
        } else {
            // The failure is a short data connection, not a missing file, and its text names 1100,
            // the 1000 bytes plus the 100 claimed beyond them.
            EXPECT_NE(ftp->failureCause(), FailureCause::FileMissing);
            EXPECT_TRUE(ftp->errorString().contains(QString::number(bytes.size() + 100)))
                << qPrintable(ftp->errorString());
        }
        // The size is a hint, also to the progress shown.
        EXPECT_LE(ftp->progress().done, ftp->progress().total == 0 ? bytes.size() : ftp->progress().total);
        EXPECT_TRUE(ftp->isConnected());
    }
}

// A refusal is told apart from a broken connection: the safe upload asks
// before it sends in place only when the box refused the rename.
TYPED_TEST(FtpClientContract, RenameAndRemoveSayWhenTheBoxRefuses)
{
    // Renames and removes that succeed, then the same calls on a file that does not exist, which
    // must fail as CommandRefused with the connection kept.
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("boot/.f.part"), "new"));
    ASSERT_TRUE(this->serve(QStringLiteral("boot/gone"), "x"));
    ASSERT_TRUE(this->connect());

    // The plain new name f ends up as boot/f, beside the source, although no directory was set.
    EXPECT_TRUE(ftp.rename(QStringLiteral("/boot/.f.part"), QStringLiteral("f"))) << qPrintable(ftp.errorString());
    EXPECT_EQ(testfiles::read(this->m_server.file(QStringLiteral("boot/f"))), "new");
    EXPECT_FALSE(QFileInfo::exists(this->m_server.file(QStringLiteral("boot/.f.part"))));
    EXPECT_TRUE(ftp.remove(QStringLiteral("/boot/gone")));
    EXPECT_FALSE(QFileInfo::exists(this->m_server.file(QStringLiteral("boot/gone"))));

    EXPECT_FALSE(ftp.rename(QStringLiteral("/boot/missing"), QStringLiteral("f")));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::CommandRefused));
    EXPECT_FALSE(ftp.remove(QStringLiteral("/boot/missing")));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::CommandRefused));
    EXPECT_FALSE(ftp.errorString().isEmpty());
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(testfiles::read(this->m_server.file(QStringLiteral("boot/f"))), "new");
}

// A clean-up call after a failure must not hide it: the failure put back
// is the one reported, until the next call.
TYPED_TEST(FtpClientContract, AFailurePutBackStaysUntilTheNextCall)
{
    // A call's failure is replaced by the next call's; restoreFailure puts a saved one back until
    // a later call replaces it again.
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("f.bin"), "bytes"));
    ASSERT_TRUE(this->connect());
    QByteArray data;
    ASSERT_FALSE(ftp.getData(QStringLiteral("missing.bin"), data, 10));
    const FtpClient::Failure missing = ftp.failure();
    EXPECT_EQ(int(missing.cause), int(FailureCause::FileMissing));

    EXPECT_FALSE(ftp.remove(QStringLiteral("missing.bin")));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::CommandRefused));
    ftp.restoreFailure(missing);
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::FileMissing));
    EXPECT_EQ(ftp.errorString(), missing.text);

    EXPECT_TRUE(ftp.getData(QStringLiteral("f.bin"), data, 10));
    EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::None));
    EXPECT_TRUE(ftp.errorString().isEmpty());
}

// Cancel ends every call as Cancelled, without the box, until clearCancel.
TYPED_TEST(FtpClientContract, ACancelHoldsUntilCleared)
{
    // cancel is set before any call; two calls in a row show it is not used up by the first.
    FtpClient &ftp = this->ftp;
    ASSERT_TRUE(this->serve(QStringLiteral("f.bin"), "bytes"));
    ASSERT_TRUE(this->connect());
    ftp.cancel();
    EXPECT_TRUE(ftp.cancelled());
    QByteArray data;
    for (int call = 0; call < 2; ++call) {
        EXPECT_FALSE(ftp.getData(QStringLiteral("f.bin"), data, 10));
        EXPECT_EQ(int(ftp.failureCause()), int(FailureCause::Cancelled));
    }
    EXPECT_TRUE(this->m_server.log().filter(QStringLiteral("RETR")).isEmpty());
    ftp.clearCancel();
    EXPECT_FALSE(ftp.cancelled());
    // After clearCancel the same call succeeds; the 5 bytes of f.bin fit the limit of 10.
    EXPECT_TRUE(ftp.getData(QStringLiteral("f.bin"), data, 10));
    EXPECT_EQ(data, "bytes");
}

} // namespace
