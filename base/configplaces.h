#pragma once

#include <QString>
#include <QtGlobal>

class ConnectionSettings;

// The places the configuration file is read into and written from. The
// main window implements this; the file never sees the window itself.
class ConfigPlaces
{
public:
    virtual ~ConfigPlaces() = default;

    // How to reach the box, as the settings dialog shows it.
    virtual ConnectionSettings &connectionSettings() = 0;

    // Datei1 ... Datei4, index 1 to 4, newest first.
    virtual QString recentFile(int index) const = 0;
    virtual void setRecentFile(int index, const QString &path) = 0;
    // Refreshes the recent-files menu after the list was read.
    virtual void showRecentFiles() = 0;

    virtual qint16 language() const = 0;
    virtual void setLanguage(qint16 language) = 0;

    virtual bool debugMode() const = 0;
    virtual void setDebugMode(bool on) = 0;

    // The main window's caption; debug mode marks it.
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
};
