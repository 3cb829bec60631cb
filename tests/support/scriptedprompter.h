#pragma once

#include "base/prompter.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <vector>

// Records every prompt and answers from a queue. With nothing queued a
// question is answered No and every dialog is cancelled.
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind { Message, Question, Input, Open, Save };
    struct Prompt
    {
        Kind kind;
        QString title;
        QString text;
        PromptIcon icon = PromptIcon::None;
        FileDialogRequest request;
        bool defaultNo = false; // a question whose default button is No
    };

    void answer(const QVariant &value) { m_answers.push_back(value); }

    void message(const QString &title, const QString &text, PromptIcon icon) override;
    bool question(const QString &title, const QString &text, PromptIcon icon) override;
    bool questionDefaultNo(const QString &title, const QString &text, PromptIcon icon) override;
    QString input(const QString &title, const QString &prompt, const QString &defaultText) override;
    QString openFile(const FileDialogRequest &request) override;
    QString saveFile(const FileDialogRequest &request) override;

    const std::vector<Prompt> &prompts() const { return m_prompts; }
    // The texts of all message boxes so far, in order.
    QStringList messages() const;
    void clear() { m_prompts.clear(); m_answers.clear(); }
    // Runs while a message box would be open, to look at the window then.
    std::function<void(const Prompt &)> whileMessageShows;

private:
    QVariant next();

    std::vector<Prompt> m_prompts;
    std::deque<QVariant> m_answers;
};
