#include "base/dynamiclibrary.h"

#include <QFile>

#include <dlfcn.h>

DynamicLibraryLoad openDynamicLibrary(const QStringList &files, std::initializer_list<DynamicFunction> functions)
{
    DynamicLibraryLoad load;
    for (const DynamicFunction &function : functions)
        function.assign(nullptr);
    void *library = nullptr;
    QStringList reasons;
    for (const QString &file : files) {
        // Local, so that its symbols cannot clash with the program's.
        library = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (library) {
            load.file = file;
            break;
        }
        const char *reason = ::dlerror();
        reasons << (reason ? QString::fromLocal8Bit(reason) : file);
    }
    if (!library) {
        load.error = reasons.join(QLatin1String("; "));
        return load;
    }
    for (const DynamicFunction &function : functions) {
        void *address = ::dlsym(library, function.name());
        if (address)
            function.assign(address);
        else
            load.missing << QLatin1String(function.name());
    }
    if (!load.missing.isEmpty()) {
        for (const DynamicFunction &function : functions)
            function.assign(nullptr);
        ::dlclose(library);
    }
    return load;
}
