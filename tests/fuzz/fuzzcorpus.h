#pragma once

#include <QString>

// Writes the starting inputs of every fuzz target: out/TARGET/... False
// when a file could not be written.
bool writeFuzzCorpus(const QString &out);
