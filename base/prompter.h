#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Every question the program puts to the user goes through a Prompter:
// the desktop build shows real dialogs, the tests answer from a script.
enum class PromptIcon { None, Information, Question, Warning, Error };

// One entry of a file dialog's filter list: the text it shows and the
// file name patterns it lets through ("*.*" for every file).
struct FileFilter
{
    QString name;
    QStringList patterns;

    bool operator==(const FileFilter &other) const { return name == other.name && patterns == other.patterns; }
    bool operator!=(const FileFilter &other) const { return !(*this == other); }
};

struct FileDialogRequest
{
    QString title;
    QList<FileFilter> filters;                 // the first one preselected
    QString defaultExtension;                  // save dialog only, without the dot
    QString proposedName;                      // save dialog only: the name it starts with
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
