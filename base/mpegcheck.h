#pragma once

#include <QString>

class Texts;

// What the box shows at start-up is narrower than what MPEG allows: one
// intra-coded MPEG-1 picture of 720 x 576. The check reads the sequence and
// picture headers of a file and tells whether it is such a stream.
struct BoxReadyCheck
{
    bool readable = false;   // a regular file that could be read
    bool mpeg = false;       // a sequence header at byte 0
    bool mpeg2 = false;      // a sequence extension follows (MPEG-2)
    int width = 0;
    int height = 0;
    int pictures = 0;        // counted up to 2; the reading stops after its type
    QString pictureTypes;    // "I", "P", "B", "D" (or "?") in stream order
    bool tooLarge = false;   // more than BoxReadyMaxBytes: not read at all
    // Only for a stream whose headers pass: the picture decoded, every
    // macroblock of it without an error, and the sequence end code closes
    // the stream (a cut-off copy has the right headers but not these).
    bool decoded = false;
    bool complete = false;
    bool endCode = false;

    bool headersReady() const
    {
        return readable && !tooLarge && mpeg && !mpeg2 && width == 720 && height == 576 && pictures == 1
            && pictureTypes == QLatin1String("I");
    }
    bool boxReady() const { return headersReady() && decoded && complete && endCode; }
    // The picture is all there and only the closing end code is missing,
    // as in the raw MPEG-1 output of common encoders: appending the code
    // repairs the stream without touching the picture.
    bool onlyEndCodeMissing() const { return headersReady() && decoded && complete && !endCode; }
};

// Checks a stream already read: stream holds the file's bytes, all of them
// unless fileSize (the file's size) is more than BoxReadyMaxBytes, when the
// stream counts as too large and is not looked at.
BoxReadyCheck checkBoxReadiness(const QByteArray &stream, qint64 fileSize);
// Reads the regular file at path once (at most BoxReadyMaxBytes, nothing
// of a larger one) and checks it.
BoxReadyCheck checkBoxReadiness(const QString &path);
// A boot logo is well under a megabyte; anything far bigger is no logo.
constexpr qint64 BoxReadyMaxBytes = 64 * 1024 * 1024;

// "MPEG-1 video, 720x576, 1 picture, picture types: I" and the like, for
// the command line and logs (English, technical).
QString describeBoxReadiness(const BoxReadyCheck &check);
// Why the box cannot show it ("" when it can), English, for the command line.
QString boxReadinessProblem(const BoxReadyCheck &check);
// The same in the user's language (catalogue 10580, 10581, 10640, 10656).
QString describeBoxReadiness(const BoxReadyCheck &check, const Texts &texts);

// Writes stream with the sequence end code (00 00 01 B7) appended to
// target, atomically. Only for a stream whose onlyEndCodeMissing() holds;
// true when the copy checks box-ready, else false with the system's
// reason (none when the copy does not check box-ready: target is then
// removed, so no half-repaired logo remains).
bool writeWithEndCode(const QByteArray &stream, const QString &target, QString *error = nullptr);
// The same for the stream in the regular file source, read once.
bool writeWithEndCode(const QString &source, const QString &target, QString *error = nullptr);
