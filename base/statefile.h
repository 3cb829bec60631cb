#pragma once

#include <QMap>
#include <QString>

#include <functional>

// Small things the window remembers between runs that have no place in
// marlune.cfg, whose line layout other copies of the program read: the
// folder last used for each kind of file, the LCD editor's zoom. One
// "key=value" line each, in the configuration folder beside marlune.cfg.
// Every change is written at once, atomically; a file that cannot be read
// or written only means that nothing is remembered.
class StateFile
{
public:
    explicit StateFile(QString path);
    // The same, for a file whose folder is made with makeFolder(folder)
    // when the first value is written into a folder that does not exist.
    StateFile(QString path, std::function<void(const QString &folder)> makeFolder);

    static QString fileName() { return QStringLiteral("marlune.state"); }

    QString path() const { return m_path; }
    QString value(const QString &key, const QString &fallback = {}) const;
    // Stores value under key and writes the file; false (with the system's
    // reason in errorString()) when the file could not be written. Keys
    // hold no '=' and neither holds a line break.
    bool setValue(const QString &key, const QString &value);
    QString errorString() const { return m_error; }

private:
    QString m_path;
    std::function<void(const QString &folder)> m_makeFolder;
    QMap<QString, QString> m_values;
    QString m_error;
};
