#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

#include <optional>
#include <vector>

class Texts;

// A zapit file (services.xml, bouquets.xml) as elements with their decoded
// attributes and where each lies in the file's bytes: what the readers
// need to find the services and bouquets, and what the bouquets need to be
// written back unchanged where nothing was edited.

// The encodings a zapit file is written in; each keeps the markup's ASCII
// as it is, so the bytes of tags can be found without decoding.
enum class ZapitEncoding { Utf8, Latin1, Ascii };

struct ZapitElement
{
    QString name;
    QXmlStreamAttributes attributes;
    qsizetype begin = 0;       // the '<' of its start tag
    qsizetype startTagEnd = 0; // after the start tag's '>'
    qsizetype endTagBegin = 0; // the '<' of its end tag; startTagEnd for <x/>
    qsizetype end = 0;         // after the end tag
    bool selfClosing = false;
    std::vector<ZapitElement> children;
};

struct ZapitDocument
{
    ZapitEncoding encoding = ZapitEncoding::Utf8;
    QString encodingName; // as the declaration names it; "UTF-8" without one
    ZapitElement root;    // <zapit>
};

// The document, or nothing and the reason (in the language of texts) when
// the bytes are not well-formed XML, are in an encoding other than UTF-8,
// ISO-8859-1 or US-ASCII, or are XML of another kind than a zapit file.
std::optional<ZapitDocument> parseZapit(const QByteArray &bytes, QString *why, const Texts &texts);

// A value as it stands between quotes in a start tag: the markup and the
// quote escaped, then encoded. False (with the bytes as far as possible)
// when the encoding cannot hold a character; *bad is then that character.
bool encodeAttributeValue(const QString &value, char quote, ZapitEncoding encoding, QByteArray *out,
                          QString *bad = nullptr);

// A start tag with one attribute's value replaced (the value is already
// escaped and encoded), or the attribute added after the last one in the
// tag's own quoting.
QByteArray withAttribute(const QByteArray &startTag, const QByteArray &name, const QByteArray &encodedValue);

// The quote the first attribute of a start tag uses; '"' without one.
char attributeQuote(const QByteArray &startTag);

// Where the whitespace (blanks, tabs, line ends) that ends just before at
// begins, not before floor: an element's indentation line.
qsizetype whitespaceBefore(const QByteArray &bytes, qsizetype floor, qsizetype at);
