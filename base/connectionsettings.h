#pragma once

#include <QString>

// The seven inputs of the connection settings dialog, in the order the
// configuration file stores them.
enum class ConnectionField { IP, UserID, PW, Path, PathSettings1, PathSettings2, PathSettings3 };

// How to reach the box. The dialog's fields are the only store; the
// configuration file and the transfers read and write them through this.
class ConnectionSettings
{
public:
    virtual ~ConnectionSettings() = default;

    virtual QString field(ConnectionField which) const = 0;
    virtual void setField(ConnectionField which, const QString &value) = 0;

    QString IP() const { return field(ConnectionField::IP); }
    QString UserID() const { return field(ConnectionField::UserID); }
    QString PW() const { return field(ConnectionField::PW); }
    QString Path() const { return field(ConnectionField::Path); }
    QString PathSettings1() const { return field(ConnectionField::PathSettings1); }
    QString PathSettings2() const { return field(ConnectionField::PathSettings2); }
    QString PathSettings3() const { return field(ConnectionField::PathSettings3); }

    void setIP(const QString &v) { setField(ConnectionField::IP, v); }
    void setUserID(const QString &v) { setField(ConnectionField::UserID, v); }
    void setPW(const QString &v) { setField(ConnectionField::PW, v); }
    void setPath(const QString &v) { setField(ConnectionField::Path, v); }
    void setPathSettings1(const QString &v) { setField(ConnectionField::PathSettings1, v); }
    void setPathSettings2(const QString &v) { setField(ConnectionField::PathSettings2, v); }
    void setPathSettings3(const QString &v) { setField(ConnectionField::PathSettings3, v); }

    // Passive FTP mode for a PC behind a firewall; off unless the settings
    // dialog says otherwise.
    virtual bool passiveMode() const { return false; }
    virtual void setPassiveMode(bool) {}

    // The value a field holds before any configuration is read; set at
    // build time (MARLUNE_DEFAULT_IP, MARLUNE_DEFAULT_PW, ...).
    static QString designedDefault(ConnectionField which);
};
