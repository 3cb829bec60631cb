/*
 * Starts Xvfb with -displayfd 1, so it picks a free display and prints the number, and keeps the
 * server running for the object's life.
 */
#include "privatexvfb.h"

namespace {

testprocess::Options xvfbOptions(const QStringList &arguments)
{
    testprocess::Options options;
    options.arguments = QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")} + arguments;
    return options;
}

} // namespace

PrivateXvfb::PrivateXvfb(const QStringList &arguments)
    : m_server(QStringLiteral("Xvfb"), xvfbOptions(arguments))
{
    // Xvfb writes its display number once it accepts clients.
    const QByteArray number = m_server.firstLine(20000).trimmed();
    // No line within 20 s means failure: the server is stopped and its standard error kept.
    if (!number.isEmpty())
        m_display = ':' + number;
    else
        m_startError = m_server.stop().err;
}

PrivateXvfb::~PrivateXvfb()
{
    m_server.stop();
}
