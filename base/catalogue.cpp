/*
 * Builds the numbered text table from the compiled-in resource once; builtIn() keeps it in a local
 * static, so parsing runs on first use only, and a resource that cannot be opened yields an empty
 * catalogue.
 */
#include "base/catalogue.h"

#include <QFile>

const Catalogue &Catalogue::builtIn()
{
    static const Catalogue catalogue = [] {
        QFile file(QStringLiteral(":/marlune/catalogue.txt"));
        return file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : Catalogue();
    }();
    return catalogue;
}

Catalogue Catalogue::parse(const QByteArray &data)
{
    Catalogue catalogue;
    for (const QByteArray &line : data.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int tab = line.indexOf('\t');
        // No tab, or a tab in the first column (no number before it), skips the line.
        if (tab <= 0)
            continue;
        bool ok = false;
        const int number = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text = QString::fromUtf8(line.mid(tab + 1));
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        // A repeated number replaces the earlier text.
        catalogue.m_texts.insert(number, text);
    }
    return catalogue;
}
