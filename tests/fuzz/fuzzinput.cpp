#include "fuzzinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fuzzinput {

void start()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(argc, argv);
}

void offMainThread(const std::function<void()> &work)
{
    // Never destroyed: the worker waits on them until the process ends, and
    // a condition variable destroyed at exit while a thread waits on it
    // would hold the exit up for ever.
    struct Worker
    {
        std::mutex mutex;
        std::condition_variable changed;
        const std::function<void()> *pending = nullptr;
    };
    static Worker *const worker = [] {
        auto *w = new Worker;
        std::thread([w] {
            std::unique_lock<std::mutex> lock(w->mutex);
            for (;;) {
                w->changed.wait(lock, [w] { return w->pending != nullptr; });
                (*w->pending)();
                w->pending = nullptr;
                w->changed.notify_all();
            }
        }).detach();
        return w;
    }();
    std::unique_lock<std::mutex> lock(worker->mutex);
    worker->pending = &work;
    worker->changed.notify_all();
    worker->changed.wait(lock, [] { return worker->pending == nullptr; });
}

QString folder()
{
    // In memory where the system has a memory file system: the readers take
    // file names, and a disk's flushes (the configuration is written
    // atomically) cost more than the reading itself.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/marlune-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/marlune-fuzz-XXXXXX"));
    return dir.path();
}

QString writeFile(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = folder() + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace fuzzinput
