#include "fuzzinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fuzzinput {

void start()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(argc, argv);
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
