#pragma once

#include "base/busystate.h"
#include "base/catalogue.h"
#include "base/debugswitch.h"
#include "base/prompter.h"
#include "base/recentlist.h"
#include "base/texts.h"
#include "base/workplaces.h"

#include <QCoreApplication>
#include <QTextStream>

#include <utility>
#include <vector>

// What every command of the command line builds on, the transfers in the
// program and the picture commands in their module alike.

// Prints every message the window would show; answers every question
// the way a cancelled dialog would.
class StreamPrompter : public Prompter
{
public:
    explicit StreamPrompter(QTextStream &err) : m_err(err) {}
    void message(const QString &, const QString &text, PromptIcon icon) override
    {
        // Quiet: what went wrong only, not what went right.
        if (!m_quiet || icon == PromptIcon::Warning || icon == PromptIcon::Error)
            m_err << text << Qt::endl;
    }
    bool question(const QString &, const QString &text, PromptIcon) override
    {
        // A question an option answers is not shown.
        for (const auto &[question, answer] : m_optionAnswers)
            if (text == question)
                return answer;
        m_err << text << Qt::endl;
        return false;
    }
    void answerByOption(const QString &question, bool answer) { m_optionAnswers.emplace_back(question, answer); }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    QString input(const QString &, const QString &, const QString &) override { return QString(); }
    QString openFile(const FileDialogRequest &) override { return QString(); }
    QString saveFile(const FileDialogRequest &) override { return QString(); }

private:
    QTextStream &m_err;
    std::vector<std::pair<QString, bool>> m_optionAnswers;
    bool m_quiet = false;
};


// What the window's loaders and transfers use, without a window: German
// texts, prompts on the terminal, no busy state, no recent list.
class CommandLineServices : public Texts, public WorkPlaces, public BusyState, public RecentList, public DebugSwitch
{
public:
    explicit CommandLineServices(QTextStream &err) : m_prompter(err) {}
    QString catalogueText(int id) const override { return ::catalogueText(id, 0); }
    virtual Prompter &prompter() { return m_prompter; }
    StreamPrompter &streamPrompter() { return m_prompter; }
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    QString workDir() const override { return programDir(); }
    QString dialogFolder(const QString &) const override { return programDir(); }
    void rememberDialogFolder(const QString &, const QString &) override {}
    void addRecentFile(const QString &) override {}
    bool debugMode() const override { return false; }
    void lockControls() override {}
    void unlockControls() override {}
    void processEvents() override {}
    void setStatusText(const QString &) override {}

private:
    StreamPrompter m_prompter;
};


// The usage on out.
void usage(QTextStream &out);
// Wrong usage: what is wrong, then the usage, exit status 2.
int usageError(QTextStream &err, const QString &problem);
