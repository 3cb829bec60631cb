// Runs inside a network namespace of its own (unshare --net): there it may
// allow unprivileged ICMP sockets, which the host may refuse, and pings
// 127.0.0.1 with the loopback device down and then up. Nothing leaves the
// namespace.
#include "box/icmppinger.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *shown(std::optional<bool> result)
{
    return !result ? "refused" : *result ? "1" : "0";
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("probe ran\n");

    QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    if (!range.open(QIODevice::WriteOnly) || range.write("0 0\n") <= 0 || !range.flush()) {
        std::printf("cannot allow ICMP sockets here\n");
        return 3;
    }
    range.close();

    constexpr quint32 loopback = 0x7f000001;
    const std::optional<bool> down = IcmpPinger::pingBySocket(loopback, 1000);
    if (!bringLoopbackUp()) {
        std::printf("cannot bring lo up\n");
        return 3;
    }
    const std::optional<bool> up = IcmpPinger::pingBySocket(loopback, 1000);
    // With the socket allowed, ping() must not need the program.
    const bool pinged = IcmpPinger(QStringLiteral("/nonexistent/ping")).ping(QStringLiteral("127.0.0.1"));
    std::printf("down=%s up=%s ping=%s\n", shown(down), shown(up), pinged ? "1" : "0");
    return 0;
}
