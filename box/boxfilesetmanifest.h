#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The list a whole-box set carries of itself, written into the set last:
// every box file with the path it was fetched from on the box, exactly as
// the settings gave it, and for each file saved its size and SHA-256. A set
// whose list is missing, or whose files do not match it, is not whole.
struct BoxSetEntry
{
    enum class State { Saved, Missing, Failed };
    QString name;
    QString remote; // "/var/tuxbox/config/../boot/logo-lcd", or relative
    State state = State::Saved;
    qint64 size = 0;
    QByteArray sha256; // hex
};

struct BoxSetManifest
{
    QString box;
    QDateTime taken; // UTC
    QList<BoxSetEntry> entries;
};

// The list's file name inside a set.
inline const QString BoxSetManifestName = QStringLiteral("manifest.json");

QByteArray sha256Hex(const QByteArray &bytes);

bool writeBoxSetManifest(const QString &set, const BoxSetManifest &manifest, QString *error);
// Nothing when the set has no list or one that cannot be read; error says which.
std::optional<BoxSetManifest> readBoxSetManifest(const QString &set, QString *error = nullptr);
