#pragma once

#include "base/passwordstore.h"

// For a desktop without a credential store: takes nothing, so the
// configuration file keeps the password on its scrambled "PW=" line.
class InFilePasswordStore : public PasswordStore
{
public:
    bool write(const QString &) override { return false; }
    std::optional<QString> read() override { return std::nullopt; }
};
