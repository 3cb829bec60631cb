#pragma once

#include "base/busystate.h"
#include "base/catalogue.h"
#include "base/debugswitch.h"
#include "base/programplaces.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"
#include "bootlogo/bootlogocontext.h"
#include "box/transfercontext.h"
#include "scriptedprompter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

class ConnectionSettings;
class FtpClient;

// The window's services for tests, in one bundle: scripted prompts, a
// temporary program folder that is also the working folder, and a record
// of everything the code under test asked of the window. transfers() and
// bootLogo() hand it to the constructors and functions that take them.
class FakeServices : public Texts, public WorkPlaces, public BusyState, public RecentList, public DebugSwitch
{
public:
    virtual ~FakeServices() = default;

    QString catalogueText(int id) const override { return ::catalogueText(id, language); }
    virtual Prompter &prompter() { return prompts; }
    virtual QString programDir() const { return dir.path(); }
    QString programFile(const QString &name) const { return programDir() + u'/' + name; }
    QString workDir() const override { return programDir(); }
    QString dialogFolder(const QString &) const override { return programDir(); }
    void rememberDialogFolder(const QString &, const QString &) override {}
    void addRecentFile(const QString &path) override { recent.prepend(path); }
    bool debugMode() const override { return debug; }
    void lockControls() override { ++locks; locked = true; }
    void unlockControls() override { ++unlocks; locked = false; }
    void processEvents() override { ++eventPasses; QCoreApplication::processEvents(); }
    void setStatusText(const QString &text) override { statusTexts << text; }
    // None by default: the transfers then find the settings incomplete or
    // the connection failing.
    virtual FtpClient *ftp() const { return nullptr; }
    virtual ConnectionSettings *connectionFields() { return nullptr; }

    TransferContext transfers()
    {
        return TransferContext{*this,
                               prompter(),
                               *this,
                               *this,
                               [this] { return ftp(); },
                               [this] { return connectionFields(); },
                               ProgramPlaces(programDir()).workDir()};
    }
    BootLogoContext bootLogo() { return BootLogoContext{*this, prompter(), *this, *this, *this, *this, programDir()}; }

    ScriptedPrompter prompts;
    QTemporaryDir dir;
    int language = 0;
    bool debug = false;
    QStringList recent;
    int locks = 0;
    int unlocks = 0;
    bool locked = false;
    int eventPasses = 0;
    QStringList statusTexts;
};
