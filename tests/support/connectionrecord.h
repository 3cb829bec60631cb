#pragma once

#include "base/connectionsettings.h"

#include <array>

// Connection settings held in memory, starting from the designed
// defaults: for code that needs the record without the dialog.
class ConnectionRecord : public ConnectionSettings
{
public:
    ConnectionRecord()
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i] = designedDefault(ConnectionField(i));
    }

    QString field(ConnectionField which) const override { return m_values[size_t(which)]; }
    void setField(ConnectionField which, const QString &value) override { m_values[size_t(which)] = value; }

private:
    std::array<QString, 7> m_values;
};
