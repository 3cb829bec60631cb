#pragma once

#include <QString>

class Texts;

// The system's reason for a failed file operation as Qt reports it
// (strerror's English, "No such file or directory"), in the user's
// language where the catalogue knows it, with the original after it; any
// other reason as it is. Keeps a German message from ending in English.
QString localisedReason(const QString &reason, const Texts &texts);

// When the picture in bytes (a whole file) could not be read because it is
// too large to decode (its pixels beyond the decoding limits, or more
// memory than a picture may take), that cause in the user's language; ""
// otherwise.
QString pictureTooLargeReason(const QByteArray &bytes, const Texts &texts);
