#pragma once

#include <QStringList>

class QTextStream;

namespace tessel {

// Tessel without a window:
//   --export BITMAP OUT.pal OUT.raw [--frame N] [--bars]
//   --render IN.raw IN.pal OUT.bmp [--revrgb | --invrgb] [--log LOG.txt]
//   --help
// Returns false when the arguments name none of these (the window starts);
// otherwise sets exitCode: 0 done, 1 failed (messages on err), 2 wrong usage.
bool runTesselCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, int &exitCode);

QString tesselUsage();

} // namespace tessel
