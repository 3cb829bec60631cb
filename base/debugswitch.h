#pragma once

// Debug mode from the configuration file: the encoder chain then asks for
// the visible logo size and runs its tools for a look. Read when needed,
// since opening the settings dialog reloads the file while the program runs.
class DebugSwitch
{
public:
    virtual ~DebugSwitch() = default;

    virtual bool debugMode() const = 0;
};
