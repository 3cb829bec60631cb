#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Looks into MPEG-1 video streams made by mpeg2enc: header fields, start
// codes, the coded quantisers, and the decoded picture, with libavcodec
// and with libmpeg2, a second decoder that shares no code with the
// encoder's library.
namespace mpeg1check {

struct SequenceHeader
{
    int width = -1;
    int height = -1;
    int aspectCode = -1;
    int frameRateCode = -1;
    int bitRateField = -1;
    int vbvBufferSize = -1;
    int constrained = -1;
};

// The code byte after each 00 00 01 prefix, in stream order.
QList<int> startCodes(const QByteArray &stream);
// The first sequence header; false when there is none.
bool sequenceHeader(const QByteArray &stream, SequenceHeader &header);
// The time code of each group-of-pictures header, as "hh:mm:ss:ff".
QStringList groupTimeCodes(const QByteArray &stream);
// The quantiser scale of the first slice, or -1.
int firstSliceQuantiser(const QByteArray &stream);
struct Slice
{
    int code;        // slice start code, 0x01 to 0xAF: the macroblock row + 1
    int quantiser;   // quantiser_scale of its header
};
// Every slice of the stream, in stream order.
QList<Slice> slices(const QByteArray &stream);
// Bytes from the first sequence header up to the end code, the end code
// itself left out: what a picture costs.
qsizetype pictureBytes(const QByteArray &stream);

struct Picture
{
    QImage rgb;    // Format_RGB888 (libavcodec only)
    QImage luma;   // Format_Grayscale8, the decoded Y plane
    QImage cb;     // Format_Grayscale8, the decoded chroma planes
    QImage cr;
};
// The first decoded picture; null images when nothing decodes.
Picture decode(const QByteArray &stream);
// The same with libmpeg2: the planes only.
Picture decodeWithLibmpeg2(const QByteArray &stream);
// The largest difference of a sample between two planes of one size; -1
// when the sizes differ.
int largestDifference(const QImage &a, const QImage &b);

// PSNR in dB over the RGB samples of two pictures of one size (99 when
// they are equal), and over luma, with the source's luma by BT.601.
double psnr(const QImage &a, const QImage &b);
double lumaPsnr(const QImage &source, const QImage &decodedLuma);

} // namespace mpeg1check
