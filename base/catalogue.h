#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The numbered texts of the interface in German (10000-10129), English
// (11000-11129) and Polish (12000-12129).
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

// Every caller names the German number; the language offset (0, 1000 or
// 2000) picks the block.
inline QString Text_load(int id, int language)
{
    return Catalogue::builtIn().text(id + language);
}
