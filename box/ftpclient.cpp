/*
 * Builds the misuse errors shared by every FtpClient and makes CurlFtpClient the client that
 * createFtpClient returns. Each error carries a number, a source of "cFTP::" plus the operation
 * word, and a German message.
 */
#include "box/ftpclient.h"

#include "box/curlftpclient.h"
#include "box/objecterror.h"

namespace {

// The errors name the client by the class name they have always carried,
// whatever library stands behind it.
QString source(const char *operation)
{
    // "GetFile" gives "cFTP::GetFile".
    return QLatin1String("cFTP::") + QLatin1String(operation);
}

} // namespace

std::unique_ptr<FtpClient> createFtpClient()
{
    return std::make_unique<CurlFtpClient>();
}

ObjectError FtpClient::notConnected(const char *operation)
{
    return ObjectError(2005, source(operation), QStringLiteral("Keine Verbindung zum FTP Server"));
}

ObjectError FtpClient::alreadyConnected(const QString &host)
{
    return ObjectError(2007, source("Connect"), QStringLiteral("Es besteht bereits eine Verbindung zum FTP Server ") + host);
}

ObjectError FtpClient::changeWhileConnected(const char *operation)
{
    // Shares number 2007 with alreadyConnected; the source word tells the two apart.
    return ObjectError(2007, source(operation),
                       QStringLiteral("Diese Eigenschaft kann nicht geändert werden während eine "
                                      "Verbindung zum FTP Server besteht"));
}

ObjectError FtpClient::directoryRefused(const QString &directory)
{
    // The directory goes in by plain text replacement of the %s marker.
    return ObjectError(2002, source("ChangeDirectory"),
                       QStringLiteral("Es kann nicht in das Directory %s gewechselt werden. Entweder es "
                                      "existiert nicht oder ist geschützt")
                           .replace(QLatin1String("%s"), directory));
}
