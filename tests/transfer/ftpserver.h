#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server (pyftpdlib) on 127.0.0.1 and a free port, serving a
// temporary folder to one user. It logs every connection ("CONNECT") and
// every command it receives ("CWD sub", "TYPE A", "RETR f.bin") to a file.
class FtpServer
{
public:
    struct Options
    {
        QString user = QStringLiteral("box");
        QString password = QStringLiteral("dbox2");
        double idleSeconds = 0; // 0: the server's default of 300 s
        QString dropOnce;       // a command on which the server once hangs up
    };

    FtpServer();
    explicit FtpServer(const Options &options);
    ~FtpServer();

    bool start();
    void stop();
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    // The served folder; "/" on the server.
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString file(const QString &relative) const { return root() + u'/' + relative; }

    QStringList log() const;
    int connections() const { return int(log().count(QStringLiteral("CONNECT"))); }

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
