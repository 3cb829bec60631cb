#include "app/cli.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#include <string>

namespace {

// The folder of this executable, before any Qt object exists.
std::string programDir()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string dir(path, size_t(n));
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    // Names the per-user folders of an installed copy (~/.config/Marlune),
    // whatever the executable is called.
    QCoreApplication::setApplicationName(QStringLiteral("Marlune"));
    if (argc > 1 && isCommandLineOption(argv[1])) {
        // No window, no display, and none of the window's libraries.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        int exitCode = 0;
        runCommandLine(app.arguments().mid(1), out, err, exitCode);
        return exitCode;
    }

    const std::string module = programDir() + "/modules/marlune_window.so";
    void *window = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using WindowMain = int (*)(int, char **);
    auto windowMain = window ? reinterpret_cast<WindowMain>(::dlsym(window, "marlune_window_main")) : nullptr;
    if (!windowMain) {
        std::fprintf(stderr, "Marlune: cannot open the window: %s\n", ::dlerror());
        return 1;
    }
    return windowMain(argc, argv);
}
