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

// A module in modules/ beside the program, and the entry it exports; null
// (with the reason on stderr) when it cannot be opened.
void *openModule(const char *name, const char *entry, const char *what)
{
    const std::string module = programDir() + "/modules/" + name;
    void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *symbol = handle ? ::dlsym(handle, entry) : nullptr;
    if (!symbol)
        std::fprintf(stderr, "Marlune: cannot open %s: %s\n", what, ::dlerror());
    return symbol;
}

// The picture commands, from their module when the first of them runs.
const PictureCommands *pictureModule()
{
    using Entry = const PictureCommands *(*)();
    static const PictureCommands *const commands = [] {
        auto entry = reinterpret_cast<Entry>(
            openModule("marlune_pictures.so", "marlune_picture_commands", "the picture commands"));
        return entry ? entry() : nullptr;
    }();
    return commands;
}

int makeLcd(const QString &input, const QString &output, bool dither, QTextStream &err)
{
    const PictureCommands *commands = pictureModule();
    return commands ? commands->lcd(input, output, dither, err) : 1;
}

int makeBootLogo(const QStringList &arguments, QTextStream &err)
{
    const PictureCommands *commands = pictureModule();
    return commands ? commands->bootLogo(arguments, err) : 1;
}

std::optional<QByteArray> lcdLogoOf(const QString &path, const Texts &texts, Prompter &prompter, RecentList &recent)
{
    const PictureCommands *commands = pictureModule();
    return commands ? commands->lcdLogoOf(path, texts, prompter, recent) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    // Names the per-user folders of an installed copy (~/.config/Marlune),
    // whatever the executable is called.
    QCoreApplication::setApplicationName(QStringLiteral("Marlune"));
    if (argc > 1 && isCommandLineOption(argv[1])) {
        // No window, no display, and none of the window's libraries; the
        // picture commands open theirs from a module of their own.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        int exitCode = 0;
        const PictureCommands pictures{makeLcd, makeBootLogo, lcdLogoOf};
        runCommandLine(app.arguments().mid(1), out, err, exitCode, pictures);
        return exitCode;
    }

    using WindowMain = int (*)(int, char **);
    auto windowMain =
        reinterpret_cast<WindowMain>(openModule("marlune_window.so", "marlune_window_main", "the window"));
    return windowMain ? windowMain(argc, argv) : 1;
}
