#pragma once

#include <QString>

#include <array>

// The seven inputs of the connection settings dialog, in the order the
// configuration file stores them.
enum class ConnectionField { IP, UserID, PW, Path, PathSettings1, PathSettings2, PathSettings3 };

// Where the settings are edited while they are held: the settings dialog.
class ConnectionSettingsEditor
{
public:
    virtual ~ConnectionSettingsEditor() = default;

    // Puts the value into the field's input and gives back what the input
    // holds then (an address input drops a host name, a limited input cuts).
    virtual QString showField(ConnectionField which, const QString &value) = 0;
    virtual void showPassiveMode(bool passive) = 0;
};

// How to reach the box: the configuration file and the saved boxes read and
// write it, the transfers use it as it stands. With an editor attached,
// every value set is shown there and kept as the editor holds it, so the
// settings never say what the dialog does not show.
class ConnectionSettings
{
public:
    // All fields empty, active mode.
    ConnectionSettings() = default;
    // The values before any configuration is read.
    static ConnectionSettings designedDefaults();

    // A copy takes the values, not the editor.
    ConnectionSettings(const ConnectionSettings &other) : m_fields(other.m_fields), m_passive(other.m_passive) {}
    ConnectionSettings &operator=(const ConnectionSettings &other);

    QString field(ConnectionField which) const { return m_fields[size_t(which)]; }
    void setField(ConnectionField which, const QString &value);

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

    // Passive FTP mode for a PC behind a firewall.
    bool passiveMode() const { return m_passive; }
    void setPassiveMode(bool passive);

    // Shows every value in the editor and keeps them as it holds them;
    // the editor must stay until it is detached or the settings go.
    void attachEditor(ConnectionSettingsEditor *editor);
    // The editor's own changes, typed by the user: taken as they are.
    void takeEdit(ConnectionField which, const QString &value) { m_fields[size_t(which)] = value; }
    void takePassiveEdit(bool passive) { m_passive = passive; }

    // The value a field holds before any configuration is read; set at
    // build time (MARLUNE_DEFAULT_IP, MARLUNE_DEFAULT_PW, ...).
    static QString designedDefault(ConnectionField which);

private:
    std::array<QString, 7> m_fields;
    bool m_passive = false;
    ConnectionSettingsEditor *m_editor = nullptr;
};
