#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// A TCP port on a loopback address (127.x.y.z only), for the ways a box can
// fail to talk: nobody there, a box that never answers, a box that answers
// some commands and not others. Port 0 picks a free one.
namespace testnet {

class LoopbackListener
{
public:
    enum class Behaviour
    {
        // Bound but not listening: every connection is refused.
        Refuse,
        // Listening, never accepting: the kernel completes each TCP
        // connection, then nothing more happens.
        HoldSilent,
    };
    explicit LoopbackListener(Behaviour behaviour, const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0);

    // Takes one connection, sends greeting, then answers each line the
    // client sends (without its CR LF) with what answer gives; an empty
    // answer leaves the line unanswered with the connection open.
    using Answer = std::function<QByteArray(const QByteArray &line)>;
    LoopbackListener(const QByteArray &greeting, Answer answer, const QString &host = QStringLiteral("127.0.0.1"),
                     quint16 port = 0);

    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    // 0 when the address could not be had.
    quint16 port() const { return m_port; }
    QString host() const { return m_host; }

private:
    bool bindTo(const QString &host, quint16 port, bool listening);
    void converse(const QByteArray &greeting, const Answer &answer);

    QString m_host;
    int m_listener = -1;
    std::atomic<int> m_client{-1};
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace testnet
