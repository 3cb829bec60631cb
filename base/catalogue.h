#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The numbered texts of the interface (catalogue.txt), a block of numbers
// for each language of base/languages.h: German 10000-10999, English
// 11000-11999 and so on.
class Catalogue
{
public:
    // The catalogue compiled into the program.
    static const Catalogue &builtIn();
    // "number<TAB>text" lines; "#" starts a comment line; "\n" is a line break.
    static Catalogue parse(const QByteArray &data);

    // The text of that number, or the empty string if there is none.
    QString text(int number) const { return m_texts.value(number); }
    bool contains(int number) const { return m_texts.contains(number); }
    int size() const { return int(m_texts.size()); }

private:
    QHash<int, QString> m_texts;
};

// Every caller names the German number; the language's offset
// (base/languages.h) picks the block.
inline QString catalogueText(int id, int language)
{
    return Catalogue::builtIn().text(id + language);
}
