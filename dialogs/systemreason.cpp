/*
 * Puts the catalogue's translation in front of a known system error reason and keeps the reason
 * itself in parentheses; any other reason passes through untouched.
 */
#include "dialogs/systemreason.h"

#include "dialogs/shell.h"

QString System_reason(const QString &reason, const Shell &shell)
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
    // The first row whose English text appears anywhere in the reason, case ignored, wins:
    // "Permission denied" becomes its catalogue text followed by " (Permission denied)".
    for (const auto &k : known)
        if (reason.contains(QLatin1String(k.english), Qt::CaseInsensitive))
            return shell.Text_load(k.text) + QStringLiteral(" (") + reason + u')';
    return reason;
}
