#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Every question the program puts to the user goes through a Prompter:
// the desktop build shows real dialogs, the tests answer from a script.
enum class PromptIcon { None, Information, Question, Warning, Error };

struct FileDialogRequest
{
    QString title;
    QList<QPair<QString, QString>> filters;   // (description, pattern), first one preselected
    QString defaultExtension;                  // save dialog only, without the dot
    QString initialDirectory;
};

class Prompter
{
public:
    virtual ~Prompter() = default;

    // A message box with an OK button.
    virtual void message(const QString &title, const QString &text, PromptIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(const QString &title, const QString &text, PromptIcon icon) = 0;
    // The same question with No as the default button, for a step that Enter
    // must not take by accident. Prompters without real dialogs need not care.
    virtual bool questionDefaultNo(const QString &title, const QString &text, PromptIcon icon)
    {
        return question(title, text, icon);
    }
    // An input box; the empty string when the user cancels.
    virtual QString input(const QString &title, const QString &prompt, const QString &defaultText) = 0;
    // Open and save dialogs: the chosen full path, or the empty string.
    // The save dialog asks before overwriting and appends the default extension.
    virtual QString openFile(const FileDialogRequest &request) = 0;
    virtual QString saveFile(const FileDialogRequest &request) = 0;
};
