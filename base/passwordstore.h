#pragma once

#include <QString>
#include <optional>

// Where the FTP password is kept between runs, apart from the
// configuration file. When the store does not answer, the file keeps the
// password itself, scrambled (see ConfigFile).
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;

    // Keeps password (an empty one removes the entry); false when the
    // store did not take it.
    virtual bool write(const QString &password) = 0;
    // The kept password, "" when there is none; nothing when the store
    // did not answer.
    virtual std::optional<QString> read() = 0;
};
