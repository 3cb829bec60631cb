#pragma once

#include <QString>

// Asks whether a host answers. The dialog gets one injected, so its tests
// never send anything.
class Pinger
{
public:
    virtual ~Pinger() = default;
    // address: the dotted text of the address control.
    virtual bool ping(const QString &address) = 0;
};
