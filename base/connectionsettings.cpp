#include "base/connectionsettings.h"

// The build passes these in; see transfer/settings.cmake.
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
    return QString();
}
