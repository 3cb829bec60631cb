#pragma once

#include <QString>
#include <QStringList>

class Shell;

// The encoder parameter file "mpeg-1.par": the MPEG Software Simulation
// Group's text format, one value per line, 55 lines ending in CR LF, for
// one intra-coded 720 x 576 MPEG-1 picture at 25 pictures a second.

// Line 19, the bit rate, from the text of the bit-rate box Text1: below
// 2500000 or above 20000000 the limit is written and Text1 is set to it;
// otherwise Text1's text is written unchanged with ".0" after it.
QString Parfile_bitrate(QString &text1);

// The 55 lines, given line 19 and the display sizes of lines 31 and 32.
QStringList Parfile_lines(const QString &bitrate, const QString &displayWidth, const QString &displayHeight);

// Writes "mpeg-1.par" in ProgramDir, replacing it. In debug mode the two
// display sizes are asked for in input boxes titled "DEBUG MODE".
void Parfile_write(Shell &shell, QString &text1);
