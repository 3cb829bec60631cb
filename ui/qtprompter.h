#pragma once

#include "base/prompter.h"

class QWidget;

// Real dialogs, owned by whatever window is active when they are asked for.
class QtPrompter : public Prompter
{
public:
    void message(const QString &title, const QString &text, PromptIcon icon) override;
    bool question(const QString &title, const QString &text, PromptIcon icon) override;
    bool questionDefaultNo(const QString &title, const QString &text, PromptIcon icon) override;
    QString input(const QString &title, const QString &prompt, const QString &defaultText) override;
    QString openFile(const FileDialogRequest &request) override;
    QString saveFile(const FileDialogRequest &request) override;

    // "Logo (*.*)" + "*.*" -> "Logo (*)": the Windows "every file" pattern
    // would hide files without a dot on Linux.
    static QString qtNameFilter(const FileFilter &filter);

private:
    QString runFileDialog(const FileDialogRequest &request, bool save);
};
