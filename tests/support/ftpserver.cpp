/*
 * Runs a real FTP server as a child process for a test: either a pyftpdlib script written into the
 * temporary folder, or the system's vsftpd with a generated configuration. start() prepares the
 * served folder and its permissions, picks host and port, and hands over to startPyftpdlib or
 * startVsftpd. Both end in startServer, which waits until the server can be reached. The Options'
 * fault switches reach the script as one JSON argument built by faultsJson. log() turns both
 * servers' logs into the same lines, and makeFolder and place hand files to the ftp user when
 * vsftpd serves them.
 */
#include "support/ftpserver.h"

#include "support/testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The pyftpdlib server, whose twelve positional arguments must come in the order startPyftpdlib
// passes them. Handler.dropped and the DiskFile counters belong to the classes, so a drop without
// "*" happens once per server process, and freeBytes counts down over all files written. DiskFile
// writes the part that still fits before raising ENOSPC, and Line then answers with diskFullReply.
// The port goes to a ".part" file that is then renamed, so a reader never finds half a number.
const char Script[] = R"(import errno, json, os, sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, log_path, port_path, idle, drop, host, port, alter, perm, faults = sys.argv[1:13]
faults = json.loads(faults)
logging.basicConfig(level=logging.WARNING)
log = open(log_path, "a", buffering=1)

class Handler(FTPHandler):
    auth_failed_timeout = 0
    dropped = False
    def on_connect(self):
        log.write("CONNECT\n")
    def pre_process_command(self, line, cmd, arg):
        log.write(cmd + (" " + arg if arg else "") + "\n")
        if cmd == drop.lstrip("*") and (drop.startswith("*") or not Handler.dropped):
            Handler.dropped = True
            self.close()
            return
        FTPHandler.pre_process_command(self, line, cmd, arg)
    def on_file_received(self, file):
        # A box whose storage garbles what it was sent.
        # Also under the temporary name an upload is stored with first.
        name = os.path.basename(file)
        if name.startswith(".") and name.endswith(".part"):
            name = name[1:-5]
        if alter == "all" or (alter and name == alter):
            with open(file, "r+b") as f:
                first = f.read(1)
                f.seek(0)
                f.write(bytes([(first[0] ^ 0xFF) if first else 0x2A]))
        extra = faults.get("storeExtra", "")
        if extra:
            with open(file, "ab") as f:
                f.write(extra.encode("latin-1"))

    # A box whose size claims are off: SIZE answers off by sizeOffset (or
    # 550, or not at all), the 150 (or 125) reply of RETR names claimOffset
    # bytes more than the file holds.
    def ftp_SIZE(self, path):
        if faults.get("size550"):
            self.respond("550 Could not get file size.")
            return
        if faults.get("sizeRefused"):
            self.respond("502 Command not implemented.")
            return
        offset = faults.get("sizeOffset", 0)
        if offset and self._current_type != "a" and os.path.isfile(path):
            self.respond("213 %d" % (os.path.getsize(path) + offset))
            return
        return FTPHandler.ftp_SIZE(self, path)
    def ftp_RETR(self, file):
        if faults.get("refuseDataConnection"):
            self.respond("425 Can't open data connection.")
            return
        self._claim = None
        if "claimOffset" in faults and os.path.isfile(file):
            self._claim = (os.path.basename(file), os.path.getsize(file) + faults["claimOffset"])
        return FTPHandler.ftp_RETR(self, file)
    def respond(self, resp, logfun=logging.debug):
        if resp[:4] in ("150 ", "125 ") and getattr(self, "_claim", None):
            resp = resp[:4] + "Opening BINARY mode data connection for %s (%d bytes)." % self._claim
            self._claim = None
        return FTPHandler.respond(self, resp, logfun)

    def ftp_RNTO(self, path):
        # A server that will not rename over an existing file.
        if faults.get("noRenameOverFile") and os.path.exists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return
        return FTPHandler.ftp_RNTO(self, path)
    def ftp_PORT(self, line):
        if faults.get("refuseActive"):
            self.respond("500 Active mode refused.")
            return
        return FTPHandler.ftp_PORT(self, line)
    ftp_EPRT = ftp_PORT

# A disk with this many bytes free for everything written from now on;
# or one that fills up once, 1000 bytes into a store of the file named
# breakStoreOf.
class DiskFile:
    free = faults.get("freeBytes", -1)
    full = False
    broken = False
    def __init__(self, f, limit=None):
        self.f = f
        self.name = f.name
        self.limit = limit
    def write(self, data):
        if self.limit is not None:
            if len(data) > self.limit:
                self.f.write(data[:self.limit])
                DiskFile.full = True
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            self.limit -= len(data)
        if DiskFile.free >= 0:
            if len(data) > DiskFile.free:
                self.f.write(data[:DiskFile.free])
                DiskFile.free = 0
                DiskFile.full = True
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            DiskFile.free -= len(data)
        return self.f.write(data)
    def __getattr__(self, name):
        return getattr(self.f, name)

class Disk(AbstractedFS):
    def open(self, filename, mode):
        f = AbstractedFS.open(self, filename, mode)
        if not ("w" in mode or "a" in mode):
            return f
        if os.path.basename(filename) == faults.get("breakStoreOf") and not DiskFile.broken:
            DiskFile.broken = True
            return DiskFile(f, 1000)
        return DiskFile(f)

Handler.abstracted_fs = Disk
class Line(ThrottledDTPHandler):
    read_limit = faults.get("bytesPerSecond", 0)
    write_limit = faults.get("bytesPerSecond", 0)
    def handle_error(self):
        # A full disk answered as RFC 959 has it (452), with the reason.
        if DiskFile.full and isinstance(sys.exc_info()[1], OSError):
            self._resp = (faults.get("diskFullReply", "452 No space left on device; transfer aborted."),
                          logging.warning)
            self.close()
            return
        ThrottledDTPHandler.handle_error(self)
Handler.dtp_handler = Line
# A box that trickles: one byte at a time, at this many a second.
if faults.get("trickleBytesPerSecond"):
    import pyftpdlib.handlers
    pyftpdlib.handlers.FileProducer.buffer_size = 1
    Line.read_limit = Line.write_limit = faults["trickleBytesPerSecond"]

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm=perm)
Handler.authorizer = authorizer
if float(idle) > 0:
    Handler.timeout = float(idle)
server = FTPServer((host, int(port)), Handler)
with open(port_path + ".part", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_path + ".part", port_path)
# A short poll: pyftpdlib's epoll loop can block past a due idle timer.
server.serve_forever(timeout=0.05 if float(idle) > 0 else None)
)";

// vsftpdAvailable checks that this program is executable; startServer runs it with the config file
// as its only argument.
const char VsftpdBinary[] = "/usr/sbin/vsftpd";

// Anonymous logins into the served folder, writable below its top, every
// command logged, no line-end conversion in ASCII type (its default).
const char VsftpdConfig[] = R"(listen=YES
listen_ipv6=NO
listen_address=%1
listen_port=%2
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=%3
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
local_enable=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
connect_from_port_20=NO
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=%4
syslog_enable=NO
)";

// True once something listens on host:port (read from the kernel's table,
// so that no probe connection shows in the server's log).
bool listening(const QString &host, quint16 port)
{
    in_addr address{};
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1)
        return false;
    // The kernel prints the address as the number its network-order bytes
    // make on this machine: 127.0.0.1 is 0100007F here.
    const QString local = QStringLiteral("%1:%2")
                              .arg(quint32(address.s_addr), 8, 16, QChar(u'0'))
                              .arg(port, 4, 16, QChar(u'0'))
                              .toUpper();
    // simplified() drops each line's leading blanks, so fields[1] is the local address and
    // fields[3] the socket state; only a socket in the listening state counts, and the header line
    // and the final empty line never match.
    for (const QByteArray &line : testfiles::read(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local.toLatin1() && fields[3] == "0A")
            return true;
    }
    return false;
}

} // namespace

FtpServer::FtpServer() : FtpServer(Options()) {}

// vsftpd is configured for anonymous logins on port 21 only, so these options are overridden
// whatever the caller passed; the password is only what a client sends, since the config asks for
// none.
FtpServer::FtpServer(const Options &options) : m_options(options)
{
    if (m_options.kind == Kind::Vsftpd) {
        m_options.user = QStringLiteral("anonymous");
        m_options.password = QStringLiteral("box@");
        m_options.ownAddress = true;
    }
}

FtpServer::~FtpServer()
{
    stop();
}

// vsftpd runs only as root here, and its anonymous users write as the system user "ftp", which
// must exist.
bool FtpServer::vsftpdAvailable()
{
    return geteuid() == 0 && QFileInfo(QString::fromLatin1(VsftpdBinary)).isExecutable()
        && getpwnam("ftp") != nullptr;
}

QString FtpServer::freshLoopbackAddress()
{
    QRandomGenerator *random = QRandomGenerator::global();
    // Loops until an address has nothing on port 21, with no bound on the tries. bounded(a, b)
    // excludes b, so the second byte runs from 100 to 254 and the last two from 1 to 254, for
    // example 127.173.4.90.
    for (;;) {
        const QString host = QStringLiteral("127.%1.%2.%3")
                                 .arg(random->bounded(100, 255))
                                 .arg(random->bounded(1, 255))
                                 .arg(random->bounded(1, 255));
        if (!listening(host, 21))
            return host;
    }
}

bool FtpServer::makeFolder(const QString &relative) const
{
    if (!QDir(root()).mkpath(relative))
        return false;
    if (m_options.kind != Kind::Vsftpd)
        return true;
    // Anonymous users write as "ftp"; the top of the served folder must stay
    // theirs to read only.
    const passwd *ftp = getpwnam("ftp");
    QString path = root();
    // Each component from the top down is handed to ftp, but the root itself is not, so the top
    // stays read-only to anonymous users; without an ftp user this fails.
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        if (!ftp || chown(QFile::encodeName(path).constData(), ftp->pw_uid, ftp->pw_gid) != 0)
            return false;
    }
    return true;
}

bool FtpServer::place(const QString &relative, const QByteArray &bytes) const
{
    if (!testfiles::write(file(relative), bytes))
        return false;
    // The file is written first and then, under vsftpd only, handed to ftp so that the server may
    // replace it; a failed chown fails the call, though the file stays written.
    const passwd *ftp = getpwnam("ftp");
    return m_options.kind != Kind::Vsftpd
        || (ftp && chown(QFile::encodeName(file(relative)).constData(), ftp->pw_uid, ftp->pw_gid) == 0);
}

bool FtpServer::start()
{
    // mkdir fails when root already exists, so each object can prepare a server only once.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("root"))) {
        m_error = QStringLiteral("cannot prepare %1").arg(m_dir.path());
        return false;
    }
    // The test's temporary folders are private; the servers' own users must
    // get through to the served folder.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ExeGroup | QFile::ExeOther);
    // The outer folder gives others only search rights, so the server's user reaches root by its
    // path without listing the script and logs beside it; root itself is readable to all.
    QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Port 21 is privileged, so an own address is refused without root before any process starts.
    if (m_options.ownAddress && geteuid() != 0) {
        m_error = QStringLiteral("port 21 needs root");
        return false;
    }
    // Another test may take the same address between the check and the
    // start; a few more tries settle it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each try draws a fresh random address when ownAddress is set; otherwise port 0 lets
        // pyftpdlib choose a free port, which is read back later from the port file.
        m_host = m_options.ownAddress ? freshLoopbackAddress() : QStringLiteral("127.0.0.1");
        m_port = m_options.ownAddress ? 21 : 0;
        if (m_options.kind == Kind::Vsftpd ? startVsftpd() : startPyftpdlib())
            return true;
        // Ends any process a failed attempt left. Only an own address is worth another try, since
        // a clash there comes from the address.
        stop();
        if (!m_options.ownAddress)
            break;
    }
    return false;
}

bool FtpServer::startPyftpdlib()
{
    const QString script = m_dir.filePath(QStringLiteral("server.py"));
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    // A port file left by an earlier attempt would end the wait in startServer before this server
    // is up.
    QFile::remove(portFile);
    if (!testfiles::write(script, Script)) {
        m_error = QStringLiteral("cannot write %1").arg(script);
        return false;
    }
    // The system's python: the one on PATH may lack pyftpdlib.
    if (!startServer(QStringLiteral("/usr/bin/python3"),
                     {script, root(), m_options.user, m_options.password, m_dir.filePath(QStringLiteral("log")),
                      portFile, QString::number(m_options.idleSeconds), m_options.dropOnce, m_host,
                      QString::number(m_port), m_options.alterStored, m_options.permissions, faultsJson()},
                     portFile))
        return false;
    // The wait ends once the file exists, and the script writes it only by renaming, so it is
    // complete; text that does not parse reads as 0 and fails the start.
    m_port = quint16(testfiles::read(portFile).toUInt());
    return m_port != 0;
}

// Only options that differ from their defaults become fields, and the script uses its own defaults
// for the rest. No options give {}, while bytesPerSecond 2000 with noRenameOverFile gives
// {"bytesPerSecond": 2000, "noRenameOverFile": true}. Text values go between quotes as they stand.
QString FtpServer::faultsJson() const
{
    QStringList fields;
    if (m_options.bytesPerSecond > 0)
        fields << QStringLiteral("\"bytesPerSecond\": %1").arg(m_options.bytesPerSecond);
    if (m_options.freeBytes >= 0)
        fields << QStringLiteral("\"freeBytes\": %1").arg(m_options.freeBytes);
    if (!m_options.diskFullReply.isEmpty())
        fields << QStringLiteral("\"diskFullReply\": \"%1\"").arg(m_options.diskFullReply);
    if (!m_options.breakStoreOf.isEmpty())
        fields << QStringLiteral("\"breakStoreOf\": \"%1\"").arg(m_options.breakStoreOf);
    if (m_options.noRenameOverFile)
        fields << QStringLiteral("\"noRenameOverFile\": true");
    if (m_options.refuseActive)
        fields << QStringLiteral("\"refuseActive\": true");
    if (m_options.refuseDataConnection)
        fields << QStringLiteral("\"refuseDataConnection\": true");
    if (!m_options.storeExtra.isEmpty())
        fields << QStringLiteral("\"storeExtra\": \"%1\"").arg(QString::fromLatin1(m_options.storeExtra));
    switch (m_options.sizeReply) {
    case SizeReply::True:
        break;
    case SizeReply::Missing:
        fields << QStringLiteral("\"size550\": true");
        break;
    case SizeReply::Refused:
        fields << QStringLiteral("\"sizeRefused\": true");
        break;
    }
    if (m_options.trickleBytesPerSecond > 0)
        fields << QStringLiteral("\"trickleBytesPerSecond\": %1").arg(m_options.trickleBytesPerSecond);
    // A sizeOffset of 0 is left out because the script treats 0 as no offset. A claimOffset of 0
    // is still sent, because the script tests for the key and then rewrites the 150 or 125 reply
    // with the true size.
    if (m_options.sizeOffset != 0)
        fields << QStringLiteral("\"sizeOffset\": %1").arg(m_options.sizeOffset);
    if (m_options.claimOffset)
        fields << QStringLiteral("\"claimOffset\": %1").arg(*m_options.claimOffset);
    return u'{' + fields.join(QStringLiteral(", ")) + u'}';
}

bool FtpServer::startVsftpd()
{
    const QString config = m_dir.filePath(QStringLiteral("vsftpd.conf"));
    const QString log = m_dir.filePath(QStringLiteral("vsftpd.log"));
    // The multi-argument arg() fills %3 and %4 in one pass, with the root and the log path; the
    // port is 21 here, since vsftpd always takes an own address.
    if (!testfiles::write(config, QString::fromLatin1(VsftpdConfig)
                                      .arg(m_host)
                                      .arg(m_port)
                                      .arg(root(), log)
                                      .toUtf8())) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    return startServer(QString::fromLatin1(VsftpdBinary), {config}, QString());
}

// Starts the server and waits until it listens (vsftpd) or has written its
// port (pyftpdlib).
bool FtpServer::startServer(const QString &program, const QStringList &arguments, const QString &portFile)
{
    // Replaces any earlier process handle. The loop polls until the server can be reached, and
    // gives up when the process did not start, has ended, or ten seconds have passed; it then
    // stops the process and keeps its end cause and error output in m_error.
    m_server = std::make_unique<testprocess::Running>(program, testprocess::Options(arguments));
    const QDeadlineTimer deadline(10000);
    while (portFile.isEmpty() ? !listening(m_host, m_port) : !QFile::exists(portFile)) {
        if (!m_server->started() || m_server->hasEnded(20) || deadline.hasExpired()) {
            const testprocess::Run run = m_server->stop();
            m_error = QStringLiteral("FTP server did not start on %1 (%2): %3").arg(m_host, run.cause(), run.err);
            return false;
        }
    }
    return true;
}

void FtpServer::kill()
{
    if (m_server)
        m_server->kill();
}

void FtpServer::stop()
{
    if (m_server)
        m_server->stop();
}

QStringList FtpServer::log() const
{
    // The script already logs "CONNECT" and each command line in the shared form, so its lines
    // come back as written.
    if (m_options.kind == Kind::Pyftpdlib)
        return QString::fromUtf8(testfiles::read(m_dir.filePath(QStringLiteral("log"))))
            .split(u'\n', Qt::SkipEmptyParts);
    // vsftpd: '... CONNECT: Client "127.0.0.1"' and
    // '... FTP command: Client "127.0.0.1", "RETR f.bin"'.
    static const QRegularExpression command(QStringLiteral(R"re(FTP command: Client "[^"]*", "(.*)"$)re"));
    // vsftpd lines that are neither a connection nor a command are dropped; the capture keeps the
    // command with its argument, such as "RETR f.bin".
    QStringList lines;
    for (const QString &line : QString::fromUtf8(testfiles::read(m_dir.filePath(QStringLiteral("vsftpd.log"))))
                                   .split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("] CONNECT: Client ")))
            lines << QStringLiteral("CONNECT");
        else if (const QRegularExpressionMatch m = command.match(line); m.hasMatch())
            lines << m.captured(1);
    }
    return lines;
}
