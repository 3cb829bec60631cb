#pragma once

#include <QString>
#include <QStringList>

class DebugSwitch;
class Prompter;

// The encoder parameter file "mpeg-1.par": the MPEG Software Simulation
// Group's text format, one value per line, 55 lines ending in CR LF, for
// one intra-coded 720 x 576 MPEG-1 picture at 25 pictures a second.

// Line 19, the bit rate, from the text of the bit-rate box bitRateEdit: below
// 2500000 or above 20000000 the limit is written and bitRateEdit is set to it;
// otherwise bitRateEdit's text is written unchanged with ".0" after it.
QString parfileBitRate(QString &bitRateText);

// Lines 31 and 32: what the encoder is told the visible size is.
struct ParfileDisplay
{
    QString width = QStringLiteral("720");
    QString height = QStringLiteral("576");
};

// The display sizes: 720 x 576, or in debug mode the user's two answers
// in input boxes titled "DEBUG MODE", unchecked.
ParfileDisplay askParfileDisplay(Prompter &prompter, const DebugSwitch &debug);

// The 55 lines, given line 19 and the display sizes of lines 31 and 32.
QStringList parfileLines(const QString &bitrate, const QString &displayWidth, const QString &displayHeight);

// Writes the parameter file at path, replacing it, from the bit-rate text
// and the display sizes. Returns the text the bit-rate box shows
// afterwards (bitRateText, or the limit it was held to). error, if given, gets
// the system's reason when the file could not be written.
QString writeParfile(const QString &path, const QString &bitRateText, const ParfileDisplay &display,
                      QString *error = nullptr);
