#pragma once

#include "processrun.h"

#include <QByteArray>
#include <QStringList>

// An Xvfb on a free display of its own, for the life of the object, for
// tests that need a real X server (key presses, screen density).
class PrivateXvfb
{
public:
    // arguments: the screen and the like, after the display choice.
    explicit PrivateXvfb(const QStringList &arguments);
    ~PrivateXvfb();

    // ":N"; empty when Xvfb did not start within 20 s.
    QByteArray display() const { return m_display; }
    // What Xvfb said when it did not start.
    QString startError() const { return m_startError; }

private:
    testprocess::Running m_server;
    QByteArray m_display;
    QString m_startError;
};
