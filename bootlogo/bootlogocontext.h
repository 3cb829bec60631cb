#pragma once

#include <QString>

class BusyState;
class DebugSwitch;
class Prompter;
class RecentList;
class Texts;
class WorkPlaces;

// What loading and encoding a boot logo use of the window or the command
// line that runs them: texts and prompts, the busy state and status line,
// the working files, the recent list a loaded file enters, debug mode, and
// the folder the encoder tools are run from.
struct BootLogoContext
{
    const Texts &texts;
    Prompter &prompter;
    BusyState &busy;
    WorkPlaces &places;
    RecentList &recent;
    const DebugSwitch &debug;
    // The program folder: bmp2jpg, djpeg and mpeg2enc are taken from there.
    QString toolsDir;
};
