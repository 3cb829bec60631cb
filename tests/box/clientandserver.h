#pragma once

#include "support/ftpserver.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline const QString Loopback = QStringLiteral("127.0.0.1");

// The bytes 0 to 255, in order.
inline QByteArray allByteValues()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// A client of the given kind, aimed at a fresh server with the default
// login, and a local folder of its own.
template <typename Client>
class ClientAndServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_local.isValid());
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        ftp.setPort(m_server.port());
        FtpClient::Timeouts timeouts;
        timeouts.responseSeconds = 5; // a broken test must not hang
        ftp.setTimeouts(timeouts);
    }

    bool connect() { return ftp.connect(Loopback, m_server.user(), m_server.password()); }
    QString local(const QString &name) const { return m_local.filePath(name); }
    // Puts a file on the server, below its root.
    bool serve(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_server.file(relative);
        return QDir().mkpath(QFileInfo(path).path()) && testfiles::write(path, bytes);
    }

    FtpServer m_server;
    QTemporaryDir m_local;
    Client ftp;
};
