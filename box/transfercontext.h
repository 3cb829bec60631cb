#pragma once

#include <QString>

#include <functional>

class BusyState;
class ConnectionSettings;
class Prompter;
class Texts;
class WorkPlaces;
class FtpClient;

// What a transfer uses of the window that starts it: texts and prompts for
// its messages, the busy state it runs in, the places of its working files
// and file dialogs, and the connection to the box.
struct TransferContext
{
    const Texts &texts;
    Prompter &prompter;
    BusyState &busy;
    WorkPlaces &places;
    // The window's one FTP client; null before start-up and after the exit.
    std::function<FtpClient *()> ftp;
    // The connection settings the transfers read, and complete with the
    // trailing "/" of a folder; null where there are none, so that the
    // transfers find them incomplete.
    std::function<ConnectionSettings *()> settings;
    // Where the files an upload replaces are kept: the same for every
    // window, apart from each window's own working files.
    QString backupDir;
};
