/*
 * Puts a filter of "|"-separated names and patterns, a fixed title and the starting directory into
 * a FileDialogRequest, and has the Prompter show an open or save dialog. The filter is first
 * turned into NUL-separated text and then into (name, pattern) pairs. The answer is cut at its
 * first NUL and dropped when longer than MaxPathLength.
 */
#include "base/fileboxes.h"

#include "base/prompter.h"

namespace {

// The classic dialogs hand back at most 699 characters of path.
constexpr int MaxPathLength = 699;

// Pairs the pieces two by two and drops one left without a partner, such as the empty piece after
// the final NUL. An empty name with an empty pattern ends the list, so "a|b|||c|d" gives only (a,
// b).
QList<QPair<QString, QString>> filterPairs(const QString &filter)
{
    const QStringList parts = Filter_convert(filter).split(QChar(0));
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).isEmpty() && parts.at(i + 1).isEmpty())
            break;
        pairs.append({parts.at(i), parts.at(i + 1)});
    }
    return pairs;
}

QString chosenPath(const QString &path)
{
    const QString upToNul = path.left(path.indexOf(QChar(0)) < 0 ? path.size() : path.indexOf(QChar(0)));
    if (upToNul.size() > MaxPathLength)
        return QString();
    return upToNul;
}

} // namespace

// Each "|" becomes a NUL and one more NUL ends the text: "Bilder|*.jpg" gives "Bilder\0*.jpg\0",
// and an empty filter gives a single NUL.
QString Filter_convert(const QString &filter)
{
    QString result;
    qsizetype p = 0;
    for (qsizetype bar = filter.indexOf(u'|', p); bar >= 0; bar = filter.indexOf(u'|', p)) {
        result += filter.mid(p, bar - p);
        result += QChar(0);
        p = bar + 1;
    }
    result += filter.mid(p);
    result += QChar(0);
    return result;
}

QString FileBox_open(Prompter &prompter, const QString &filter, const QString &initialDirectory)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Öffnen");
    request.filters = filterPairs(filter);
    request.initialDirectory = initialDirectory;
    return chosenPath(prompter.openFile(request));
}

QString FileBox_save(Prompter &prompter, const QString &filter, const QString &defaultExtension,
                     const QString &initialDirectory)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Speichern");
    request.filters = filterPairs(filter);
    request.defaultExtension = defaultExtension;
    request.initialDirectory = initialDirectory;
    return chosenPath(prompter.saveFile(request));
}
