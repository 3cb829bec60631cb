/*
 * Opens an optional library at run time with dlopen and fills function pointers from it with
 * dlsym, all of them or none. openFlags chooses the loader flags. Under a sanitizer RTLD_DEEPBIND
 * is never set, so LibraryFirst falls back to the usual lookup order.
 */
#include "base/dynamiclibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature and GCC through predefined macros; both set the
// same switch.
#define MARLUNE_SANITIZED_LOADER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARLUNE_SANITIZED_LOADER 1
#endif

int openFlags(SymbolLookup lookup)
{
    // Local, so that its symbols cannot clash with the program's.
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifndef MARLUNE_SANITIZED_LOADER
    if (lookup == SymbolLookup::LibraryFirst)
        flags |= RTLD_DEEPBIND;
#else
    Q_UNUSED(lookup);
#endif
    return flags;
}

} // namespace

DynamicLibraryLoad openDynamicLibrary(const QStringList &files, std::initializer_list<DynamicFunction> functions,
                                      SymbolLookup lookup)
{
    DynamicLibraryLoad load;
    // Cleared first, so a failed load leaves every slot null even when an earlier load had filled
    // it.
    for (const DynamicFunction &function : functions)
        function.assign(nullptr);
    void *library = nullptr;
    QStringList reasons;
    for (const QString &file : files) {
        library = ::dlopen(QFile::encodeName(file).constData(), openFlags(lookup));
        if (library) {
            load.file = file;
            break;
        }
        const char *reason = ::dlerror();
        // dlerror can give null, and then the file name stands in as the reason. Two failed files
        // give "reasonA; reasonB" in error.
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
    // One name lacking is enough: every slot goes back to null and the library is closed, so
    // loaded() is false while file still names it.
    if (!load.missing.isEmpty()) {
        for (const DynamicFunction &function : functions)
            function.assign(nullptr);
        ::dlclose(library);
    }
    return load;
}
