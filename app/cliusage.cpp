/*
 * Builds the command-line help text and the answer to wrong usage. commandName picks the name the
 * help shows: "marlune" when the install marker file lies in the executable's own folder,
 * otherwise the file name the program was started by, and failing that the executable's file name.
 * usage writes the whole help with that name to any text stream. usageError puts a problem text in
 * front of the same help and returns 2, the exit status the help gives for wrong usage.
 */
#include "app/cliservices.h"

#include "base/programplaces.h"

#include <QFileInfo>

namespace {

// The name the user types: an installed copy is started by the command
// "marlune" (a script that runs this program in its folder); any other
// copy by the name it was started by.
QString commandName()
{
    // Only the folder of the running executable is checked, not the current folder or the PATH. If
    // /opt/x/Marlune runs and the marker file sits in /opt/x, the help says "marlune". A copy
    // started from a build folder without the marker shows its own name instead.
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() + u'/' + ProgramPlaces::installMarker()))
        return QStringLiteral("marlune");
    // arguments().value(0) gives an empty string when the argument list is empty, and fileName()
    // drops any folders. A start as "./bin/Marlune" gives "Marlune".
    const QString name = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    // The fallback covers an empty argv[0], or one that ends in a separator and so has no file
    // name part.
    return name.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : name;
}

} // namespace

// Writes the full help to out. The only varying part is the command name; everything else is fixed
// text.
void usage(QTextStream &out)
{
    // The name is worked out once, so the file system is checked once and every synopsis line
    // shows the same name.
    const QString name = commandName();
    // After the last name the text is a chain of adjacent string literals that the compiler joins
    // into one. A new line must end in "\n" inside its literal. Option descriptions start at a
    // fixed column, so a longer option name moves its description to the next line, as --bootlogo
    // does.
    out << "Usage: " << name << " [FILE]\n"
        << "  or:  " << name << " --lcd INPUT OUTPUT [--dither]\n"
        << "  or:  " << name << " --bootlogo INPUT OUTPUT [--bitrate N] [--frame N] [--bars]\n"
        << "  or:  " << name << " --check-bootlogo FILE\n"
        << "  or:  " << name << " --check-channels SERVICES.xml BOUQUETS.xml\n"
        << "  or:  " << name << " --download BOXFILE [LOCAL] [BOX OPTIONS]\n"
        << "  or:  " << name << " --upload LOCAL BOXFILE [--force] [BOX OPTIONS]\n"
        << "  or:  " << name << " --backup-box [--to FOLDER] [BOX OPTIONS]\n"
        << "  or:  " << name << " --restore-box SET [--allow-incomplete] [BOX OPTIONS]\n"
        << "  or:  " << name << " --list-boxes\n"
        << "  or:  " << name << " --help | --version\n"
           "\n"
           "Without options Marlune opens its window; a FILE is opened by its content\n"
           "(boot logos and pictures on the logo-fb page, everything else on the LCD page).\n"
           "\n"
           "  --lcd INPUT OUTPUT  load INPUT as the 120x64 LCD logo (a RAW file, or a JPEG,\n"
           "                      GIF, bitmap, PNG or WebP picture turned black and white;\n"
           "                      transparent parts become white) and write\n"
           "                      OUTPUT as a 7680-byte RAW file, or as a Windows bitmap\n"
           "                      when OUTPUT ends in .bmp\n"
           "    --dither          a picture of more than two colours is dithered by its\n"
           "                      brightness (Floyd-Steinberg); without it only nearly\n"
           "                      black pixels become black\n"
           "  --bootlogo INPUT OUTPUT\n"
           "                      make the boot logo (logo-fb, MPEG-1 720x576) from INPUT, as\n"
           "                      the logo-fb page does: a box-ready MPEG-1 file is copied\n"
           "                      unchanged, one that lacks only the end code gets it\n"
           "                      appended, another MPEG stream becomes a logo from its\n"
           "                      first picture (refused when that does not decode whole),\n"
           "                      a GIF, bitmap, JPEG, PNG or WebP picture is fitted into\n"
           "                      720x576 (transparent parts become black) and\n"
           "                      encoded with bmp2jpg, djpeg and mpeg2enc from the program\n"
           "                      folder. Messages go to stderr. Exit status 0, or 1 when\n"
           "                      INPUT is no boot logo, cannot be loaded or the encoder\n"
           "                      produced nothing (OUTPUT is then left as it was)\n"
           "    --bitrate N       bit/s of the encoding (default 10000000; below 2500000\n"
           "                      or above 20000000 the limit is used)\n"
           "    --frame N         draw a black frame N pixels wide (at most 100) around\n"
           "                      the picture; no frame without it\n"
           "    --bars            keep a picture that is not 4:3 in proportion with black\n"
           "                      bars where the question would be asked\n"
           "  --check-bootlogo FILE\n"
           "                      read the MPEG headers of FILE and print what they hold;\n"
           "                      exit status 0 when the box can show it (MPEG-1 video,\n"
           "                      720x576, exactly one intra-coded picture that decodes\n"
           "                      whole, the end code after it), 1 when not (with the\n"
           "                      reason), 2 when FILE cannot be read\n"
           "  --check-channels SERVICES.xml BOUQUETS.xml\n"
           "                      read Neutrino's channel lists and print one line per\n"
           "                      bouquet (name: N channels), one line per problem (a\n"
           "                      channel whose service SERVICES.xml lacks, a channel\n"
           "                      twice in one bouquet, a bouquet without a name) and\n"
           "                      then B bouquets, C channels, P problems; exit status 0\n"
           "                      without problems, 1 with, 2 when a file cannot be read\n"
           "                      or is no such channel list (with the reason)\n"
           "  --download BOXFILE [LOCAL]\n"
           "                      fetch one box file into LOCAL (default: BOXFILE in the\n"
           "                      current folder; a folder takes it under its name; - is\n"
           "                      standard output), written whole or not at all. BOXFILE\n"
           "                      is logo-lcd, logo-fb, services.xml, bouquets.xml,\n"
           "                      services, bouquets, lcars.dvb or transponders.dvb2, each\n"
           "                      in its folder of the settings\n"
           "  --upload LOCAL BOXFILE\n"
           "                      send LOCAL (- is standard input) as BOXFILE, as the\n"
           "                      window does: logo-lcd must be 7680 bytes of 0x00/0xFF\n"
           "                      or a picture (turned black and white as --lcd does),\n"
           "                      logo-fb must be box-ready; the box's current file is\n"
           "                      backed up first, the file goes to a temporary name, is\n"
           "                      read back and then renamed; nothing is sent when the\n"
           "                      box has it already\n"
           "    --force           send a logo-fb that is not box-ready all the same (one\n"
           "                      that lacks only the end code gets it appended)\n"
           "  --backup-box        fetch every box file that the box holds (logo-lcd, logo-fb\n"
           "                      and the six channel lists) into one new dated folder, the\n"
           "                      set, with the saved connection settings; files the box\n"
           "                      lacks are listed. Exit status 0 when every file the box\n"
           "                      holds was saved, 1 otherwise\n"
           "    --to FOLDER       make the set in FOLDER instead of box-backups/ of the\n"
           "                      working-files folder\n"
           "  --restore-box SET   send the box files of a set back to the box, each one\n"
           "                      to the path it was fetched from and backed up first as\n"
           "                      an upload does. A set that is not whole (a file failed\n"
           "                      or changed since, no list of its files) sends nothing.\n"
           "                      Exit status 0 when every file arrived or the box had it\n"
           "                      already, 1 otherwise\n"
           "    --allow-incomplete\n"
           "                      send what a set that is not whole holds all the same\n"
           "  --list-boxes        list the saved boxes, the current one first, one line\n"
           "                      each: name, address, active or passive, and the folders\n"
           "                      of the logos and of the Neutrino, Enigma and Lcars\n"
           "                      channel lists, separated by tabs (never a password)\n"
           "\n"
           "Box options, for --download, --upload, --backup-box and --restore-box:\n"
           "  --box NAME          talk to the saved box NAME instead of the current one\n"
           "  --passive, --active connect in passive (PASV) or active mode instead of the\n"
           "                      box's saved mode\n"
           "  --quiet             print only errors; without it a terminal shows a\n"
           "                      progress line on stderr (bytes, percent, rate)\n"
           "Ctrl+C ends a transfer cleanly: the box keeps its file, no temporary file\n"
           "stays behind. These commands exit with 0 when done (or when the box had the\n"
           "file already), 1 when the transfer failed (with the reason: login refused,\n"
           "nothing answers, the box's disk is full, ...), 2 for wrong usage (an unknown\n"
           "BOXFILE or box name, a missing argument).\n"
           "\n"
           "  --help              show this help\n"
           "  --version           show the version\n";
}

// Reports a command-line mistake on err and returns the exit status for the caller to pass on.
int usageError(QTextStream &err, const QString &problem)
{
    // The problem is written exactly as given, with no line break added between it and the help
    // that follows.
    err << problem;
    usage(err);
    // 2 is the status the help text names for wrong usage. Transfer failures use 1, so scripts can
    // tell the two apart.
    return 2;
}

