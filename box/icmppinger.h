#pragma once

#include "box/pinger.h"

#include <QtGlobal>
#include <optional>

// One ICMP echo request, waiting one second for the reply. Uses an
// unprivileged ICMP socket; where the kernel refuses that
// (net.ipv4.ping_group_range), runs the system's ping program instead.
class IcmpPinger : public Pinger
{
public:
    explicit IcmpPinger(QString pingProgram = QStringLiteral("/bin/ping"));

    // False without sending anything unless address is four decimal
    // octets "a.b.c.d".
    bool ping(const QString &address) override;

    // The address as a number (first octet highest), or nothing when the
    // text is not exactly four decimal octets of 0-255.
    static std::optional<quint32> parseAddress(const QString &text);
    // Echo through an ICMP datagram socket; nothing when the socket is refused.
    static std::optional<bool> pingBySocket(quint32 address, int timeoutMs);
    // Echo through "ping -c 1 -W 1 a.b.c.d"; true on exit code 0.
    bool pingByProgram(quint32 address) const;

private:
    QString m_pingProgram;
};
