// Starts one program and reports how long it took until its first top-level
// window was mapped on the X display, with the program's memory and the
// number of shared libraries it had loaded at that moment:
//
//   mapprobe [--settle MS] [--timeout MS] PROGRAM [ARGS...]
//   -> "map_ms=123.4 rss_kb=... hwm_kb=... libs=... settled_rss_kb=...
//       settled_hwm_kb=... settled_libs=..."
//
// The probe listens for MapNotify on the root window before it starts the
// program, so nothing is polled and no map can be missed. Without a window
// manager (Xvfb) a program's top-level windows are children of the root;
// override-redirect windows (menus, tooltips) do not count. The clock runs
// from just before the program is spawned, so fork and exec are included,
// alike for every program measured. After the map, the probe waits MS
// milliseconds (default 300) for the first paint to settle, reads the
// resident size and the libraries again (plugins that a helper thread loads
// may come just before or just after the map) and ends the program with
// SIGTERM.
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

extern char **environ;

namespace {

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long statusKb(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Distinct shared objects mapped into the process, dlopen()ed plugins
// included (ldd sees only the linked ones).
int sharedLibraries(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libs;
    std::string line;
    while (std::getline(in, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const size_t base = path.rfind('/');
        if (path.find(".so", base) != std::string::npos)
            libs.insert(path);
    }
    return int(libs.size());
}

int usage()
{
    std::fprintf(stderr, "usage: mapprobe [--settle MS] [--timeout MS] PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int settleMs = 300;
    int timeoutMs = 30000;
    int first = 1;
    while (first + 1 < argc && argv[first][0] == '-') {
        if (!std::strcmp(argv[first], "--settle"))
            settleMs = std::atoi(argv[first + 1]);
        else if (!std::strcmp(argv[first], "--timeout"))
            timeoutMs = std::atoi(argv[first + 1]);
        else
            return usage();
        first += 2;
    }
    if (first >= argc)
        return usage();

    // A server started a moment ago may not take connections yet.
    Display *display = nullptr;
    for (int attempt = 0; attempt < 40 && !(display = XOpenDisplay(nullptr)); ++attempt)
        usleep(50000);
    if (!display) {
        std::fprintf(stderr, "mapprobe: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    pid_t pid = 0;
    const double start = nowMs();
    if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "mapprobe: cannot start %s\n", argv[first]);
        return 2;
    }

    double mapped = -1;
    pollfd pfd{ConnectionNumber(display), POLLIN, 0};
    while (mapped < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped = nowMs();
                break;
            }
        }
        if (mapped >= 0)
            break;
        const int left = int(start + timeoutMs - nowMs());
        int status = 0;
        if (left <= 0 || waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "mapprobe: %s mapped no window\n", argv[first]);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return 1;
        }
        poll(&pfd, 1, left < 50 ? left : 50);
    }
    const long rss = statusKb(pid, "VmRSS");
    const long hwm = statusKb(pid, "VmHWM");
    const int libs = sharedLibraries(pid);
    usleep(useconds_t(settleMs) * 1000);
    const long settled = statusKb(pid, "VmRSS");
    const long settledHwm = statusKb(pid, "VmHWM");
    const int settledLibs = sharedLibraries(pid);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);
    std::printf("map_ms=%.1f rss_kb=%ld hwm_kb=%ld libs=%d settled_rss_kb=%ld settled_hwm_kb=%ld settled_libs=%d\n",
                mapped - start, rss, hwm, libs, settled, settledHwm, settledLibs);
    return 0;
}
