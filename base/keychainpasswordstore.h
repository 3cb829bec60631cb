#pragma once

#include "base/passwordstore.h"

#include <QString>

// The desktop's credential store (Secret Service, KWallet) through
// QtKeychain. Its jobs run asynchronously; each call waits for its job
// in a local event loop, at most timeoutMs. A store that does not answer
// in time, or is missing, is not asked again during this run.
class KeychainPasswordStore : public PasswordStore
{
public:
    // key names the entry; the configuration file's path keeps two
    // installations apart.
    explicit KeychainPasswordStore(QString key, int timeoutMs = 1500);

    bool write(const QString &password) override;
    std::optional<QString> read() override;

private:
    QString m_key;
    int m_timeoutMs;
    bool m_unavailable = false;
};
