/*
 * Reads a zapit XML file in two passes. First QXmlStreamReader checks that the file is well-formed
 * and builds the element tree with decoded names and attributes. Then TagScanner walks the raw
 * bytes to find where each element's tags lie. placeElements joins the two by taking the scanner's
 * start tags in the same preorder as the tree, and parsing fails unless both passes agree on every
 * name. The remaining functions work on those raw bytes to rewrite one attribute of a start tag,
 * escaped and encoded for the file's own encoding, so the rest of the file can be copied byte for
 * byte.
 */
#include "channels/zapitmarkup.h"

#include "base/texts.h"

#include <QXmlStreamReader>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=';
}

std::optional<ZapitEncoding> encodingNamed(const QString &name)
{
    // Upper-casing makes the match ignore case. An empty name means the file had no encoding
    // declaration, and that case is taken as UTF-8.
    const QString n = name.toUpper();
    if (n.isEmpty() || n == u"UTF-8" || n == u"UTF8")
        return ZapitEncoding::Utf8;
    if (n == u"ISO-8859-1" || n == u"ISO8859-1" || n == u"ISO_8859-1" || n == u"LATIN1" || n == u"LATIN-1"
        || n == u"L1")
        return ZapitEncoding::Latin1;
    if (n == u"US-ASCII" || n == u"ASCII")
        return ZapitEncoding::Ascii;
    return std::nullopt;
}

// The byte after the end of what starts at from with open and ends with
// close, or -1.
qsizetype after(const QByteArray &bytes, qsizetype from, const char *close)
{
    // For example, with close "-->" found at 40, the result is 43, the first byte past the marker.
    const qsizetype at = bytes.indexOf(close, from);
    return at < 0 ? -1 : at + qsizetype(qstrlen(close));
}

// The tags of a document that QXmlStreamReader has read whole: comments,
// processing instructions, CDATA and the document type are stepped over,
// a '>' inside a quoted attribute value is no tag's end. All of these
// delimiters are ASCII, which every accepted encoding writes as itself.
class TagScanner
{
public:
    struct Tag
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        bool closing = false;
        bool selfClosing = false;
        QByteArray name;
    };

    explicit TagScanner(const QByteArray &bytes) : m_bytes(bytes) {}

    // The next start or end tag; false at the document's end or on markup
    // that a well-formed document cannot hold.
    bool next(Tag &tag)
    {
        const QByteArray &b = m_bytes;
        while (true) {
            // Each turn of the loop skips one construct that is not an element tag and resumes
            // after it, so m_at only moves forward.
            const qsizetype open = b.indexOf('<', m_at);
            if (open < 0)
                return false;
            qsizetype end = -1;
            // "<!--" and "<![CDATA[" also start with "<!", so they are tested before it, and a
            // bare "<!" is left for the document type.
            if (matches(open, "<?"))
                end = after(b, open + 2, "?>");
            else if (matches(open, "<!--"))
                end = after(b, open + 4, "-->");
            else if (matches(open, "<![CDATA["))
                end = after(b, open + 9, "]]>");
            else if (matches(open, "<!"))
                end = doctypeEnd(open + 2);
            else
                return tagAt(open, tag);
            // An unterminated comment, instruction, CDATA section or document type ends the scan.
            if (end < 0)
                return false;
            m_at = end;
        }
    }

private:
    bool matches(qsizetype at, const char *text) const
    {
        return QByteArrayView(m_bytes).sliced(at).startsWith(QByteArrayView(text));
    }

    qsizetype doctypeEnd(qsizetype from) const
    {
        // Square brackets are counted because the internal subset's declarations hold their own
        // '>'. Quoted literals are skipped, so a '>' or bracket inside them counts for nothing. In
        // <!DOCTYPE z [<!ENTITY a "x>">]>, only the last '>' ends the document type.
        int depth = 0;
        char quote = 0;
        for (qsizetype i = from; i < m_bytes.size(); ++i) {
            const char c = m_bytes.at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth == 0) {
                return i + 1;
            }
        }
        return -1;
    }

    bool tagAt(qsizetype open, Tag &tag)
    {
        const QByteArray &b = m_bytes;
        tag = Tag();
        tag.begin = open;
        // A '/' right after '<' marks an end tag, and the name starts after it.
        tag.closing = open + 1 < b.size() && b.at(open + 1) == '/';
        qsizetype i = open + (tag.closing ? 2 : 1);
        const qsizetype nameBegin = i;
        while (i < b.size() && !isNameEnd(b.at(i)))
            ++i;
        tag.name = b.mid(nameBegin, i - nameBegin);
        char quote = 0;
        for (; i < b.size(); ++i) {
            const char c = b.at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The byte before '>' decides this. In <x a="1"/> that byte is '/', so the element
                // has no end tag. An end tag is never self-closing.
                tag.selfClosing = !tag.closing && b.at(i - 1) == '/';
                tag.end = i + 1;
                m_at = tag.end;
                // An empty name, as in "< x>" or "<>", fails the scan.
                return !tag.name.isEmpty();
            }
        }
        // Running off the end without meeting an unquoted '>' also fails.
        return false;
    }

    // This is a reference, so the caller's bytes must outlive the scanner.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

void preorder(ZapitElement &element, std::vector<ZapitElement *> &out)
{
    // Each parent comes before its children, which is the order in which their start tags appear
    // in the file.
    out.push_back(&element);
    for (ZapitElement &child : element.children)
        preorder(child, out);
}

QString decoded(const QByteArray &bytes, ZapitEncoding encoding)
{
    // An ASCII file is decoded as Latin-1, which reads every ASCII byte as the same character.
    return encoding == ZapitEncoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// Where each element's tags lie, found by the scanner in the order the
// reader met them. False when the two disagree (markup brought in by an
// entity of the document type, which a zapit file never has).
bool placeElements(const QByteArray &bytes, ZapitDocument &document)
{
    std::vector<ZapitElement *> order;
    preorder(document.root, order);
    std::vector<ZapitElement *> open;
    size_t next = 0;
    TagScanner scanner(bytes);
    TagScanner::Tag tag;
    while (scanner.next(tag)) {
        if (tag.closing) {
            // An end tag must close the innermost open element by name. The decoded name is
            // compared because the tree holds QStrings.
            if (open.empty() || decoded(tag.name, document.encoding) != open.back()->name)
                return false;
            open.back()->endTagBegin = tag.begin;
            open.back()->end = tag.end;
            open.pop_back();
            continue;
        }
        // Start tags are matched to tree elements one by one in preorder. A different name means
        // the scanner and the reader saw different markup.
        if (next >= order.size() || decoded(tag.name, document.encoding) != order[next]->name)
            return false;
        ZapitElement *element = order[next++];
        element->begin = tag.begin;
        element->startTagEnd = tag.end;
        element->selfClosing = tag.selfClosing;
        if (tag.selfClosing) {
            // A self-closing element gets an empty end-tag span at the end of its start tag. This
            // keeps begin <= startTagEnd <= endTagBegin <= end for every element.
            element->endTagBegin = tag.end;
            element->end = tag.end;
        } else {
            open.push_back(element);
        }
    }
    // Every element must have been placed, and every opened one closed.
    return next == order.size() && open.empty();
}

} // namespace

std::optional<ZapitDocument> parseZapit(const QByteArray &bytes, QString *why, const Texts &texts)
{
    // The lambda returns std::nullopt, which converts to the empty result. why is filled only when
    // the caller passed one.
    auto refuse = [&](const QString &text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    ZapitDocument document;
    std::vector<ZapitElement *> open;
    QXmlStreamReader reader(bytes);
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            document.encodingName = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement: {
            ZapitElement *element = nullptr;
            if (open.empty()) {
                element = &document.root;
                rootSeen = true;
            } else {
                // Only the innermost open element's children grow. Its ancestors sit in vectors
                // that cannot grow while they are open, so no pointer held in open is moved by
                // this emplace_back.
                element = &open.back()->children.emplace_back();
            }
            element->name = reader.name().toString();
            element->attributes = reader.attributes();
            open.push_back(element);
            // The root is checked as soon as it opens, before the rest of the file is read.
            if (open.size() == 1 && element->name != u"zapit")
                return refuse(texts.catalogueText(10861).arg(element->name));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // A missing root element is refused just like a reader error.
    if (reader.hasError() || !rootSeen) {
        const QString error = reader.hasError() ? reader.errorString() : QStringLiteral("no element");
        return refuse(texts.catalogueText(10860).arg(error, QString::number(reader.lineNumber())));
    }
    // The encoding is judged only after the reader has accepted the bytes. A declared name outside
    // the three kinds is refused, even when the reader could decode it.
    const std::optional<ZapitEncoding> encoding = encodingNamed(document.encodingName);
    if (!encoding)
        return refuse(texts.catalogueText(10864).arg(document.encodingName));
    document.encoding = *encoding;
    if (document.encodingName.isEmpty())
        document.encodingName = QStringLiteral("UTF-8");
    // The byte scan runs last over the whole input and needs the tree and encoding set above.
    if (!placeElements(bytes, document))
        return refuse(texts.catalogueText(10860).arg(QStringLiteral("markup from the document type"), QStringLiteral("1")));
    return document;
}

bool encodeAttributeValue(const QString &value, char quote, ZapitEncoding encoding, QByteArray *out, QString *bad)
{
    QString escaped;
    escaped.reserve(value.size());
    // The loop goes over UTF-16 units, so a character outside the Basic Multilingual Plane passes
    // through as a surrogate pair.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        // A reader turns a raw tab or line break of a value into a space.
        case '\t': escaped += QLatin1String("&#9;"); break;
        case '\n': escaped += QLatin1String("&#10;"); break;
        case '\r': escaped += QLatin1String("&#13;"); break;
        // Only the quote that delimits the value is escaped; the other quote stays literal. With
        // '"' as the delimiter, the text It's stays It's.
        case '"': escaped += quote == '"' ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\'': escaped += quote == '\'' ? QLatin1String("&apos;") : QLatin1String("'"); break;
        default: escaped += c;
        }
    }
    if (encoding == ZapitEncoding::Utf8) {
        *out = escaped.toUtf8();
        return true;
    }
    // Never a '?' for what the file cannot hold: the caller refuses.
    const char16_t limit = encoding == ZapitEncoding::Latin1 ? 0xff : 0x7f;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i).unicode() > limit) {
            if (bad) {
                // A high surrogate with a unit after it reports both units, so *bad shows the
                // whole character.
                const bool pair = escaped.at(i).isHighSurrogate() && i + 1 < escaped.size();
                *bad = escaped.mid(i, pair ? 2 : 1);
            }
            *out = escaped.toLatin1();
            return false;
        }
    }
    *out = escaped.toLatin1();
    return true;
}

namespace {

struct AttributeSpan
{
    // These are offsets within the start tag's bytes. valueBegin is just past the opening quote,
    // and valueEnd is at the closing quote.
    qsizetype nameBegin, nameEnd, valueBegin, valueEnd;
};

std::vector<AttributeSpan> attributeSpans(const QByteArray &tag)
{
    std::vector<AttributeSpan> spans;
    // The scan starts after '<' and skips the element name.
    qsizetype i = 1;
    while (i < tag.size() && !isNameEnd(tag.at(i)))
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag.at(i)))
            ++i;
        if (i >= tag.size() || tag.at(i) == '/' || tag.at(i) == '>')
            break;
        AttributeSpan span{};
        span.nameBegin = i;
        while (i < tag.size() && !isNameEnd(tag.at(i)))
            ++i;
        span.nameEnd = i;
        // '=' and any blanks are skipped up to the value's opening quote. A tag without one ends
        // the list.
        while (i < tag.size() && tag.at(i) != '"' && tag.at(i) != '\'')
            ++i;
        if (i >= tag.size())
            break;
        const char quote = tag.at(i);
        span.valueBegin = ++i;
        while (i < tag.size() && tag.at(i) != quote)
            ++i;
        // valueEnd is set to the closing quote, and i moves past it. For <c i="1" n='A'>, i's
        // value runs from 6 to 7 and n's from 12 to 13.
        span.valueEnd = i++;
        spans.push_back(span);
    }
    return spans;
}

} // namespace

QByteArray withAttribute(const QByteArray &startTag, const QByteArray &name, const QByteArray &encodedValue)
{
    const std::vector<AttributeSpan> spans = attributeSpans(startTag);
    for (const AttributeSpan &span : spans) {
        // Names are compared byte for byte, so case matters, and the name must be given in the
        // file's encoding.
        if (QByteArrayView(startTag).sliced(span.nameBegin, span.nameEnd - span.nameBegin) == name) {
            QByteArray tag = startTag;
            // Only the value bytes change; the quotes and spacing stay as they were.
            return tag.replace(span.valueBegin, span.valueEnd - span.valueBegin, encodedValue);
        }
    }
    qsizetype at = 1;
    if (!spans.empty()) {
        // A new attribute goes right after the last attribute's closing quote, or after the
        // element name when there is none. Adding n="B" to <c i="1"/> gives <c i="1" n="B"/>.
        at = spans.back().valueEnd + 1;
    } else {
        while (at < startTag.size() && !isNameEnd(startTag.at(at)))
            ++at;
    }
    // The new attribute uses the tag's first quote, so the tag keeps one quoting style. The value
    // passed in must already be escaped for that quote.
    const char quote = attributeQuote(startTag);
    QByteArray added = ' ' + name + '=' + quote + encodedValue + quote;
    QByteArray tag = startTag;
    return tag.insert(at, added);
}

char attributeQuote(const QByteArray &startTag)
{
    const std::vector<AttributeSpan> spans = attributeSpans(startTag);
    // The quote is the byte just before the first value.
    return spans.empty() ? '"' : startTag.at(spans.front().valueBegin - 1);
}

qsizetype whitespaceBefore(const QByteArray &bytes, qsizetype floor, qsizetype at)
{
    // The walk stops at floor, so the result is never below it. With no blanks before at, at
    // itself is returned.
    while (at > floor && isSpace(bytes.at(at - 1)))
        --at;
    return at;
}
