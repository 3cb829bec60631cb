/*
 * Matches a system error text against a short table of English reasons, ignoring case, and puts
 * the catalogue's translation in front of it.
 */
#include "base/systemreason.h"

#include "base/texts.h"

QString localisedReason(const QString &reason, const Texts &texts)
{
    // The reasons a save meets in practice.
    static const struct { const char *english; int text; } known[] = {
        {"No such file or directory", 10649},
        {"Permission denied", 10650},
        {"No space left on device", 10651},
        {"Read-only file system", 10652},
        {"File too large", 10653},
        {"Is a directory", 10654},
    };
    // The first table entry found in the reason wins; an unknown reason is returned unchanged.
    for (const auto &k : known)
        if (reason.contains(QLatin1String(k.english), Qt::CaseInsensitive))
            return texts.catalogueText(k.text) + QStringLiteral(" (") + reason + u')';
    return reason;
}
