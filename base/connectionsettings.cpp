/*
 * Gives the connection fields their build-time defaults and keeps the stored values in step with
 * an attached editor. setField is the one way values from outside come in: with an editor
 * attached, the value kept is whatever the editor's input holds after showing it, not the value
 * passed. Assignment and attachEditor both replay values through setField, so the editor shows
 * them and may change them.
 */
#include "base/connectionsettings.h"

// The build passes these in; see base/CMakeLists.txt.
QString ConnectionSettings::designedDefault(ConnectionField which)
{
    switch (which) {
    case ConnectionField::IP: return QStringLiteral(MARLUNE_DEFAULT_IP);
    case ConnectionField::UserID: return QStringLiteral(MARLUNE_DEFAULT_USERID);
    case ConnectionField::PW: return QStringLiteral(MARLUNE_DEFAULT_PW);
    case ConnectionField::Path: return QStringLiteral(MARLUNE_DEFAULT_PATH);
    case ConnectionField::PathSettings1: return QStringLiteral(MARLUNE_DEFAULT_PATHSETTINGS1);
    case ConnectionField::PathSettings2: return QStringLiteral(MARLUNE_DEFAULT_PATHSETTINGS2);
    case ConnectionField::PathSettings3: return QStringLiteral(MARLUNE_DEFAULT_PATHSETTINGS3);
    }
    // Reached only by a value outside the seven enumerators, such as ConnectionField(7).
    return QString();
}

ConnectionSettings ConnectionSettings::designedDefaults()
{
    ConnectionSettings settings;
    // Index i is the enumerator's own value, so the array order must match the enum order: index 2
    // is PW.
    for (size_t i = 0; i < settings.m_fields.size(); ++i)
        settings.m_fields[i] = designedDefault(ConnectionField(i));
    return settings;
}

ConnectionSettings &ConnectionSettings::operator=(const ConnectionSettings &other)
{
    if (this == &other)
        return *this;
    // Through setField rather than copying the array: this object keeps its own editor, which
    // shows and may alter the incoming values.
    for (size_t i = 0; i < m_fields.size(); ++i)
        setField(ConnectionField(i), other.m_fields[i]);
    setPassiveMode(other.m_passive);
    return *this;
}

void ConnectionSettings::setField(ConnectionField which, const QString &value)
{
    m_fields[size_t(which)] = m_editor ? m_editor->showField(which, value) : value;
}

void ConnectionSettings::setPassiveMode(bool passive)
{
    m_passive = passive;
    if (m_editor)
        m_editor->showPassiveMode(passive);
}

void ConnectionSettings::attachEditor(ConnectionSettingsEditor *editor)
{
    m_editor = editor;
    if (!m_editor)
        return;
    // An input that cuts long text hands back the shortened value, and that value is what the
    // settings keep.
    for (size_t i = 0; i < m_fields.size(); ++i)
        setField(ConnectionField(i), m_fields[i]);
    m_editor->showPassiveMode(m_passive);
}
