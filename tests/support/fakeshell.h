#pragma once

#include "base/shell.h"
#include "base/catalogue.h"
#include "scriptedprompter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

// A Shell for tests: scripted prompts, a temporary ProgramDir and a record
// of everything the code under test asked of the main window.
class FakeShell : public Shell
{
public:
    QString Text_load(int id) const override { return ::Text_load(id, language); }
    Prompter &prompter() override { return prompts; }
    QString programDir() const override { return dir.path(); }
    void Recent_add(const QString &path) override { recent.prepend(path); }
    bool debugMode() const override { return debug; }
    void Controls_lock() override { ++locks; locked = true; }
    void Controls_unlock() override { ++unlocks; locked = false; }
    void processEvents() override { ++eventPasses; QCoreApplication::processEvents(); }
    void setStatusText(const QString &text) override { statusTexts << text; }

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
