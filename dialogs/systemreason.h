#pragma once

#include <QString>

class Shell;

// The system's reason for a failed file operation as Qt reports it
// (strerror's English, "No such file or directory"), in the user's
// language where the catalogue knows it, with the original after it; any
// other reason as it is. Keeps a German message from ending in English.
QString System_reason(const QString &reason, const Shell &shell);
