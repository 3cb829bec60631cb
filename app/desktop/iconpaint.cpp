// Build-time helper: writes the programs' icons as PNG files into a hicolor
// theme tree, "iconpaint OUTDIR" -> OUTDIR/hicolor/NxN/apps/NAME.png.
#include "app/desktop/appicon.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconpaint OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(folder)
            || !drawMarluneIcon(size).save(folder + QStringLiteral("/marlune.png"), "PNG")
            || !drawTesselIcon(size).save(folder + QStringLiteral("/tessel.png"), "PNG")) {
            std::fprintf(stderr, "iconpaint: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
