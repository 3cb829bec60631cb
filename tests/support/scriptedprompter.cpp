/*
 * Each prompt call appends a record of its kind, title, text, icon and any file request to
 * m_prompts, then takes the next queued answer through next(). Answers are used strictly in call
 * order, so a test must queue them in the order the code under test will ask. Message boxes take
 * no answer. An empty queue yields an invalid QVariant, which converts to false or an empty
 * string.
 */
#include "scriptedprompter.h"

QVariant ScriptedPrompter::next()
{
    // An invalid QVariant becomes false for questions and an empty string for input and file
    // dialogs, which callers read as No or cancel.
    if (m_answers.empty())
        return QVariant();
    QVariant value = m_answers.front();
    // Popping means each answer serves one prompt only, so the next question gets the following
    // answer.
    m_answers.pop_front();
    return value;
}

void ScriptedPrompter::message(const QString &title, const QString &text, PromptIcon icon)
{
    // The record is added before the hook runs, so whileMessageShows sees this prompt as the last
    // entry. The answer queue stays untouched.
    m_prompts.push_back({Kind::Message, title, text, icon, {}});
    if (whileMessageShows)
        whileMessageShows(m_prompts.back());
}

bool ScriptedPrompter::question(const QString &title, const QString &text, PromptIcon icon)
{
    m_prompts.push_back({Kind::Question, title, text, icon, {}});
    return next().toBool();
}

bool ScriptedPrompter::questionDefaultNo(const QString &title, const QString &text, PromptIcon icon)
{
    // The trailing true sets defaultNo; apart from that the record matches the one question()
    // makes.
    m_prompts.push_back({Kind::Question, title, text, icon, {}, true});
    return next().toBool();
}

QString ScriptedPrompter::input(const QString &title, const QString &prompt, const QString &)
{
    // The default text is neither recorded nor returned. With nothing queued, input yields an
    // empty string, not the default.
    m_prompts.push_back({Kind::Input, title, prompt, PromptIcon::None, {}});
    return next().toString();
}

QString ScriptedPrompter::openFile(const FileDialogRequest &request)
{
    m_prompts.push_back({Kind::Open, request.title, QString(), PromptIcon::None, request});
    return next().toString();
}

QString ScriptedPrompter::saveFile(const FileDialogRequest &request)
{
    m_prompts.push_back({Kind::Save, request.title, QString(), PromptIcon::None, request});
    return next().toString();
}

QStringList ScriptedPrompter::messages() const
{
    QStringList texts;
    for (const Prompt &p : m_prompts)
        if (p.kind == Kind::Message)
            texts << p.text;
    return texts;
}
