#pragma once

#include <QString>

class Prompter;

// "a|b|c" -> "a\0b\0c\0"; a NUL-separated filter comes back with one more NUL.
QString Filter_convert(const QString &filter);

// Both take a filter in "|" or NUL form and return a full path or "".
QString FileBox_open(Prompter &prompter, const QString &filter, const QString &initialDirectory);
QString FileBox_save(Prompter &prompter, const QString &filter, const QString &defaultExtension,
                     const QString &initialDirectory);
