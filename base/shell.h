#pragma once

#include "base/prompter.h"

#include <QString>

class ConnectionSettings;
class FtpClient;

// What the subsystems ask of the main window. Loaders and handlers get
// this narrow view instead of the window itself, so the tests can run
// them without a screen.
class Shell
{
public:
    virtual ~Shell() = default;

    // Catalogue text of the German number id in the current language.
    virtual QString Text_load(int id) const = 0;
    virtual Prompter &prompter() = 0;
    // The folder of the running executable.
    virtual QString programDir() const = 0;
    // The folder of the working files of the boot-logo chain and the
    // transfers: the program folder, or a private per-user folder when the
    // program is installed (see config/programplaces.h).
    virtual QString workDir() const { return programDir(); }
    // The folder a file dialog of that kind (dialogs/dialogfolders.h)
    // opens in, and the file chosen in one, whose folder the next opens in.
    virtual QString dialogFolder(const QString &kind) const { Q_UNUSED(kind); return programDir(); }
    virtual void rememberDialogFolder(const QString &kind, const QString &chosenFile)
    {
        Q_UNUSED(kind);
        Q_UNUSED(chosenFile);
    }
    virtual void Recent_add(const QString &path) = 0;
    virtual bool debugMode() const = 0;
    virtual void Controls_lock() = 0;
    virtual void Controls_unlock() = 0;
    // Let pending window events run once.
    virtual void processEvents() = 0;
    // A status line the user sees while long work runs; "" clears it.
    virtual void setStatusText(const QString &text) = 0;
    // The window's one FTP client, and the fields of the connection
    // settings dialog the transfers read and write. Null where a shell has
    // none: the transfers then find the settings incomplete or the
    // connection failing.
    virtual FtpClient *ftp() const { return nullptr; }
    virtual ConnectionSettings *connectionFields() { return nullptr; }

    // A message box with the program's title and a catalogue text.
    void showMessage(const QString &text, PromptIcon icon) { prompter().message(title(), text, icon); }
    void showText(int id, PromptIcon icon) { showMessage(Text_load(id), icon); }
    // Title of every message box of the program.
    static QString title() { return QStringLiteral("Marlune"); }
    // ProgramDir, "/", name.
    QString programFile(const QString &name) const { return programDir() + u'/' + name; }
    // workDir(), "/", name.
    QString workFile(const QString &name) const { return workDir() + u'/' + name; }
};
