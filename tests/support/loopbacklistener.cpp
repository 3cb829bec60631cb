/*
 * Opens a TCP socket on a loopback address as a peer for tests. The socket is either only bound,
 * or bound and listening without ever answering, or listening with a thread that accepts one
 * client, sends a greeting and answers each CRLF-ended line through a callback. The destructor
 * wakes and joins that thread before closing the sockets.
 */
#include "loopbacklistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testnet {

LoopbackListener::LoopbackListener(Behaviour behaviour, const QString &host, quint16 port)
    : m_host(host)
{
    // Only HoldSilent calls listen(); other behaviours leave the socket bound only.
    bindTo(host, port, behaviour == Behaviour::HoldSilent);
}

LoopbackListener::LoopbackListener(const QByteArray &greeting, Answer answer, const QString &host, quint16 port)
    : m_host(host)
{
    if (bindTo(host, port, true))
        m_thread = std::thread([this, greeting, answer] { converse(greeting, answer); });
}

LoopbackListener::~LoopbackListener()
{
    // Wakes the thread from accept() or read().
    if (m_listener >= 0)
        ::shutdown(m_listener, SHUT_RDWR);
    if (m_client >= 0)
        ::shutdown(m_client, SHUT_RDWR);
    // Closing waits for the join, so the thread never works on a descriptor closed under it.
    if (m_thread.joinable())
        m_thread.join();
    if (m_client >= 0)
        ::close(m_client);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool LoopbackListener::bindTo(const QString &host, quint16 port, bool listening)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Tests talk to this machine only.
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1
        || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        return false;
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || (listening && ::listen(m_listener, 4) != 0)
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    return true;
}

void LoopbackListener::converse(const QByteArray &greeting, const Answer &answer)
{
    const int client = ::accept(m_listener, nullptr, nullptr);
    if (client < 0)
        return;
    m_client = client;
    const auto say = [client](const QByteArray &bytes) { (void)!::write(client, bytes.constData(), bytes.size()); };
    say(greeting);
    QByteArray pending;
    char buffer[512];
    for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, n);
        // Each complete line goes to answer without its CRLF, and a partial one waits for more:
        // "USER a\r\nPA" answers "USER a" and keeps "PA". An empty reply sends nothing. The loop
        // ends when read returns 0 or fails, as it does after shutdown.
        for (qsizetype end; (end = pending.indexOf("\r\n")) >= 0; pending.remove(0, end + 2)) {
            const QByteArray reply = answer(pending.left(end));
            if (!reply.isEmpty())
                say(reply);
        }
    }
}

} // namespace testnet
