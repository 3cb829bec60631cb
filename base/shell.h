#pragma once

#include "base/busystate.h"
#include "base/debugswitch.h"
#include "base/prompter.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"

#include <QString>

class ConnectionSettings;
class cFTP;

// What the subsystems ask of the main window, while they move to the
// narrow services they use.
class Shell : public Texts, public WorkPlaces, public BusyState, public RecentList, public DebugSwitch
{
public:
    virtual Prompter &prompter() = 0;
    // The folder of the running executable.
    virtual QString programDir() const = 0;
    QString workDir() const override { return programDir(); }
    QString dialogFolder(const QString &kind) const override { Q_UNUSED(kind); return programDir(); }
    void rememberDialogFolder(const QString &kind, const QString &chosenFile) override
    {
        Q_UNUSED(kind);
        Q_UNUSED(chosenFile);
    }
    // The window's one FTP client, and the connection settings the
    // transfers read and write. Null where a shell has none: the transfers
    // then find the settings incomplete or the connection failing.
    virtual cFTP *ftp() const { return nullptr; }
    virtual ConnectionSettings *connectionFields() { return nullptr; }

    void showMessage(const QString &text, PromptIcon icon) { ::showMessage(prompter(), text, icon); }
    void showText(int id, PromptIcon icon) { ::showText(prompter(), *this, id, icon); }
    static QString title() { return messageTitle(); }
    // ProgramDir, "/", name.
    QString programFile(const QString &name) const { return programDir() + u'/' + name; }
};
