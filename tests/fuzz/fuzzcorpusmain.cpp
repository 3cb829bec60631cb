// fuzz_corpus OUTDIR makes OUTDIR/TARGET/... for every fuzz target.
#include "fuzzcorpus.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_corpus OUTDIR\n");
        return 2;
    }
    return writeFuzzCorpus(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
