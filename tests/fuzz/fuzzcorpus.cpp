// Small valid inputs for every fuzz target, so each run starts from files
// the readers accept.
#include "fuzzcorpus.h"

#include "bootlogo/parfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

bool put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray picture(const char *format, QSize size, QImage::Format pixels)
{
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
    painter.fillRect(QRect(QPoint(size.width() / 2, 0), size / 2), Qt::red);
    painter.end();
    const QImage image = drawn.convertToFormat(pixels);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

bool writeFuzzCorpus(const QString &out)
{
    bool ok = true;

    QByteArray raw(7680, '\0');
    for (int i = 0; i < raw.size(); i += 3)
        raw[i] = char(0xFF);
    const struct { const char *name; QByteArray bytes; } pictures[] = {
        {"small.bmp", picture("BMP", QSize(40, 20), QImage::Format_RGB32)},
        {"palette.bmp", picture("BMP", QSize(9, 7), QImage::Format_Indexed8)},
        {"mono.bmp", picture("BMP", QSize(17, 3), QImage::Format_Mono)},
        {"small.jpg", picture("JPEG", QSize(24, 16), QImage::Format_RGB32)},
        {"small.gif", picture("GIF", QSize(12, 12), QImage::Format_Indexed8)},
        {"small.png", picture("PNG", QSize(12, 12), QImage::Format_ARGB32)},
    };
    for (const char *target : {"lcdload_fuzz", "picture_fuzz"}) {
        const QString dir = out + u'/' + QLatin1String(target);
        for (const auto &p : pictures)
            ok = put(dir, QLatin1String(p.name), p.bytes) && ok;
    }
    ok = put(out + QStringLiteral("/lcdload_fuzz"), QStringLiteral("logo-lcd"), raw) && ok;
    for (const auto &p : pictures)
        ok = put(out + QStringLiteral("/tesselbitmap_fuzz"), QLatin1String(p.name), p.bytes) && ok;

    // A palette of grey steps and the first rows of a RAW picture of stripes
    // through it, and a pair cut short inside its palette; for the log, a
    // row of those stripes and two file names. Small on purpose: libFuzzer
    // keeps inputs near the size of the largest start, and each drawing or
    // log line costs time.
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i));
    QByteArray stripes;
    for (int i = 0; i < 720; ++i)
        stripes += char(i / 3);
    const QByteArray rawHead("\xD0\x02\x40\x02\xFF", 5);
    const QString pairs = out + QStringLiteral("/tesselpair_fuzz");
    ok = put(pairs, QStringLiteral("stripes"), '\x01' + palette + rawHead + stripes + stripes) && ok;
    ok = put(pairs, QStringLiteral("short"), '\x02' + palette.left(300)) && ok;
    ok = put(out + QStringLiteral("/tessellog_fuzz"), QStringLiteral("row"),
             QByteArray("\x01\x10", 2) + palette + stripes + "/home/user/logo.raw\n/home/user/logo.pal") && ok;

    // The encoder tools' inputs: the parameter file the program writes, a
    // portable pixmap and the bitmaps above.
    const QString tools = out + QStringLiteral("/toolparsers_fuzz");
    QByteArray parameters;
    for (const QString &line : parfileLines(QStringLiteral("10000000.0"), QStringLiteral("720"), QStringLiteral("576")))
        parameters += line.toLatin1() + "\r\n";
    ok = put(tools, QStringLiteral("mpeg-1.par"), parameters) && ok;
    QByteArray pixmap = "P6\n# logo\n32 16\n255\n";
    for (int i = 0; i < 32 * 16; ++i)
        pixmap += QByteArray(3, char(i * 7));
    ok = put(tools, QStringLiteral("logo0.ppm"), pixmap) && ok;
    for (const auto &p : pictures)
        if (QByteArray(p.name).endsWith(".bmp"))
            ok = put(tools, QLatin1String(p.name), p.bytes) && ok;

    const QByteArray config = "[Marlune]\r\nIP=192.168.0.23\r\nUserID=root\r\nPW=\r\nPath=/var/tuxbox/boot/\r\n"
                              "PathSettings1=/var/tuxbox/config/zapit/\r\nPathSettings2=/var/tuxbox/config/enigma/\r\n"
                              "PathSettings3=/var/tuxbox/config/lcars/\r\nDatei1=/home/a/logo.bmp\r\n"
                              "Datei2=/home/a/M\xfcnchen.raw\r\nDatei3=\r\nDatei4=\r\nSprache=1000\r\nDebug=True\r\n";
    ok = put(out + QStringLiteral("/config_fuzz"), QStringLiteral("marlune.cfg"), config) && ok;
    ok = put(out + QStringLiteral("/config_fuzz"), QStringLiteral("scrambled.cfg"),
             "[Marlune]\nIP=10.0.0.1\nUserID=x\nPW=abc\x7f\nPath=/\n") && ok;
    // Boot logos: the pictures above and a bare sequence header (the run
    // script adds real streams).
    const QString logos = out + QStringLiteral("/bootlogo_fuzz");
    for (const auto &p : pictures)
        ok = put(logos, QLatin1String(p.name), p.bytes) && ok;
    ok = put(logos, QStringLiteral("sequence-only"),
             QByteArray::fromHex("000001b32d024013ffffe0a0000001b8000808000000010000fff8")) && ok;
    return ok;
}
