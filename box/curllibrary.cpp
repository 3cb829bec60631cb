/*
 * Loads libcurl's functions from a library file on demand and hands out one CurlFunctions table
 * per file name for the life of the process. Curl_functions looks the name up in a map under a
 * mutex and calls load only for a name not yet there. load opens the file with dlopen, resolves
 * each function with take, and returns the table only when every one was found.
 */
#include "box/curllibrary.h"

#include <QFile>
#include <QMutex>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace {

template <typename Function>
void take(void *library, const char *name, Function &function, QString *missing)
{
    // dlsym gives a void pointer, and the cast fits it to the member's pointer type, so each
    // declaration in CurlFunctions must match the library's signature.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    // Only the first absent name is kept, so the error names one function even when several are
    // missing.
    if (!function && missing->isEmpty())
        *missing = QLatin1String(name);
}

std::unique_ptr<CurlFunctions> load(const QString &libraryFile, QString *error)
{
    // The name as it stands (QLibrary would try "lib" and ".so" variants
    // first); local, so its symbols cannot clash with the program's.
    void *library = ::dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *error = QStringLiteral("%1 cannot be loaded: %2").arg(libraryFile, QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    auto functions = std::make_unique<CurlFunctions>();
    QString missing;
    take(library, "curl_global_init", functions->global_init, &missing);
    take(library, "curl_global_cleanup", functions->global_cleanup, &missing);
    take(library, "curl_easy_init", functions->easy_init, &missing);
    take(library, "curl_easy_cleanup", functions->easy_cleanup, &missing);
    take(library, "curl_easy_setopt", functions->easy_setopt, &missing);
    take(library, "curl_easy_perform", functions->easy_perform, &missing);
    take(library, "curl_easy_getinfo", functions->easy_getinfo, &missing);
    take(library, "curl_easy_strerror", functions->easy_strerror, &missing);
    take(library, "curl_slist_append", functions->slist_append, &missing);
    take(library, "curl_slist_free_all", functions->slist_free_all, &missing);
    if (!missing.isEmpty()) {
        *error = QStringLiteral("%1 has no function %2: not a usable libcurl").arg(libraryFile, missing);
        ::dlclose(library);
        return nullptr;
    }
    // Never unloaded: libcurl keeps global state from curl_global_init on.
    return functions;
}

} // namespace

const CurlFunctions *Curl_functions(const QString &libraryFile, QString *error)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<CurlFunctions>> opened;
    const QMutexLocker lock(&mutex);
    auto found = opened.find(libraryFile);
    if (found != opened.end())
        return found->second.get();
    // A failed load adds nothing to the map, so a later call with the same name runs load again. A
    // loaded table's pointer stays valid because no map entry is ever erased.
    std::unique_ptr<CurlFunctions> functions = load(libraryFile, error);
    if (!functions)
        return nullptr;
    return opened.emplace(libraryFile, std::move(functions)).first->second.get();
}
