/*
 * Answers whether an IPv4 host replies to one ICMP echo. ping accepts only four strict decimal
 * octets, then sends the echo through an unprivileged ICMP datagram socket and waits up to a
 * second. Only when that socket cannot be created does it run the external ping program, whose
 * path is the one piece of state. A send failure or silence on the socket is a plain no, not a
 * reason for the fallback.
 */
#include "box/icmppinger.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QtDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 1000;

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24).arg((address >> 16) & 0xff).arg((address >> 8) & 0xff).arg(address & 0xff);
}

// Closes the socket on every return from pingBySocket, the early ones included.
class FdCloser
{
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() { ::close(m_fd); }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;

private:
    int m_fd;
};

} // namespace

IcmpPinger::IcmpPinger(QString pingProgram)
    : m_pingProgram(std::move(pingProgram))
{
}

bool IcmpPinger::ping(const QString &address)
{
    const std::optional<quint32> parsed = parseAddress(address);
    if (!parsed)
        return false;
    if (const std::optional<bool> answered = pingBySocket(*parsed, kWaitMs))
        return *answered;
    return pingByProgram(*parsed);
}

std::optional<quint32> IcmpPinger::parseAddress(const QString &text)
{
    // Strictly decimal: inet_aton would read "010" as octal and "1.2" as
    // 1.0.0.2, so the text is never handed on as it stands.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const uint octet = part.toUInt();
        // Reached only with one to three digits, so at most 999; "256" gets this far and is
        // refused here.
        if (octet > 255)
            return std::nullopt;
        address = (address << 8) | octet;
    }
    return address;
}

std::optional<bool> IcmpPinger::pingBySocket(quint32 address, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // Returning nothing here, rather than false, is what makes ping try the program.
    if (fd < 0)
        return std::nullopt;
    FdCloser closer(fd);

    // The kernel fills in the identifier and the checksum of a ping socket.
    constexpr quint16 kSequence = 1;
    unsigned char request[sizeof(icmphdr) + 16] = {};
    icmphdr header = {};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(kSequence);
    std::memcpy(request, &header, sizeof header);
    std::memcpy(request + sizeof header, "Marlune ping....", 16);

    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address);
    // A refused send counts as no answer, with no fallback to the program.
    if (::sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target) < 0)
        return false;

    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd waiting = {fd, POLLIN, 0};
        // Waits only for the time left, so retries after EINTR or a stray packet do not stretch
        // the second.
        const int ready = ::poll(&waiting, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the deadline passed, and a negative result other than EINTR is an error; both
        // count as no reply.
        if (ready <= 0)
            return false;
        unsigned char reply[1500];
        const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
        if (got < ssize_t(sizeof(icmphdr)))
            continue;
        icmphdr answer;
        std::memcpy(&answer, reply, sizeof answer);
        // Any other packet, such as a reply with another sequence number, is skipped until the
        // deadline.
        if (answer.type == ICMP_ECHOREPLY && ntohs(answer.un.echo.sequence) == kSequence)
            return true;
    }
    return false;
}

bool IcmpPinger::pingByProgram(quint32 address) const
{
    QProcess ping;
    ping.start(m_pingProgram, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                               QStringLiteral("1"), dotted(address)});
    if (!ping.waitForStarted()) {
        qWarning() << "ping:" << m_pingProgram << ping.errorString();
        return false;
    }
    // ping gives up after its own second; the rest is slack for a slow start.
    if (!ping.waitForFinished(5000)) {
        qWarning() << "ping:" << m_pingProgram << "did not end";
        // Killed and then waited for, so the process is reaped before the QProcess goes away.
        ping.kill();
        ping.waitForFinished();
        return false;
    }
    if (ping.exitStatus() != QProcess::NormalExit) {
        qWarning() << "ping:" << m_pingProgram << "crashed";
        return false;
    }
    // 1 is the plain "no reply"; anything else is ping's own trouble.
    const int code = ping.exitCode();
    if (code != 0 && code != 1)
        qWarning().noquote() << "ping: exit code" << code << QString::fromLocal8Bit(ping.readAllStandardError()).trimmed();
    return code == 0;
}
