/*
 * Runs a pyftpdlib FTP server as a child python process for tests. start() writes the embedded
 * script and an empty "root" folder into the temporary directory, launches the process and waits
 * until the script publishes the port it was given. The script appends each connection and command
 * to a "log" file, which log() reads back as lines. stop() ends the process and also runs from the
 * destructor, so the server lives no longer than its object.
 */
#include "ftpserver.h"

#include "support/testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// The script reads its positional arguments in the order start() passes them. It writes the port
// to a ".part" file and then renames it, so anyone who sees the port file reads it whole. The
// dropped flag sits on the class, so the hang-up on the drop command happens once per server
// process, not once per connection.
const char Script[] = R"(import os, sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, log_path, port_path, idle, drop = sys.argv[1:8]
logging.basicConfig(level=logging.WARNING)
log = open(log_path, "a", buffering=1)

class Handler(FTPHandler):
    auth_failed_timeout = 0
    dropped = False
    def on_connect(self):
        log.write("CONNECT\n")
    def pre_process_command(self, line, cmd, arg):
        log.write(cmd + (" " + arg if arg else "") + "\n")
        if cmd == drop and not Handler.dropped:
            Handler.dropped = True
            self.close()
            return
        FTPHandler.pre_process_command(self, line, cmd, arg)

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = authorizer
if float(idle) > 0:
    Handler.timeout = float(idle)
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_path + ".part", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_path + ".part", port_path)
# A short poll: pyftpdlib's epoll loop can block past a due idle timer.
server.serve_forever(timeout=0.05 if float(idle) > 0 else None)
)";

} // namespace

FtpServer::FtpServer() : FtpServer(Options()) {}

FtpServer::FtpServer(const Options &options) : m_options(options) {}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start()
{
    const QString script = m_dir.filePath(QStringLiteral("server.py"));
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    // A second start() on the same object fails here, because mkdir refuses a "root" that already
    // exists.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("root"))
        || !testfiles::write(script, Script)) {
        m_error = QStringLiteral("cannot prepare %1").arg(m_dir.path());
        return false;
    }
    // The system's python: the one on PATH may lack pyftpdlib.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {script, root(), m_options.user, m_options.password,
                     m_dir.filePath(QStringLiteral("log")), portFile,
                     QString::number(m_options.idleSeconds), m_options.dropOnce});
    // This polls every 20 ms for up to 10 s. waitForFinished serves as the sleep and returns early
    // if python exits.
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(portFile)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_error = QStringLiteral("FTP server did not start (%1): %2")
                          .arg(m_process.errorString(),
                               QString::fromLocal8Bit(m_process.readAllStandardError()));
            stop();
            return false;
        }
        m_process.waitForFinished(20);
    }
    // An empty or non-numeric port file gives 0, which start() reports as a failure.
    m_port = quint16(testfiles::read(portFile).toUInt());
    return m_port != 0;
}

void FtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // After terminate, the process gets 3 s to exit. Only then is it killed.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QStringList FtpServer::log() const
{
    return QString::fromUtf8(testfiles::read(m_dir.filePath(QStringLiteral("log"))))
        .split(u'\n', Qt::SkipEmptyParts);
}
