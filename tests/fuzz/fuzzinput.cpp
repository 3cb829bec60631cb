#include "fuzzinput.h"

#include <QCoreApplication>
#include <QFile>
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
    static QTemporaryDir dir;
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
