#pragma once

#include <QSet>
#include <QWidget>

#include <functional>
#include <map>

class QPushButton;
class Texts;

// One page of the main window's tab strip. A page makes its numbered
// command buttons, sets its own captions, takes part in the busy state and
// decides which of its controls take dropped files; the main window only
// asks the pages.
class TabPage : public QWidget
{
    Q_OBJECT

public:
    using FileAction = std::function<void(const QString &path)>;

    TabPage(const Texts &texts, QWidget *parent);

    // The button of this page whose objectName() is "Command" and that number, or null.
    QPushButton *command(int number) const;

    // The caption of the page's tab, the same in every language; blanks
    // widen the tab to its designed width.
    virtual QString tabCaption() const = 0;
    // Captions in the current language.
    virtual void applyTexts() = 0;
    // The page's share of lockControls / unlockControls.
    virtual void setControlsEnabled(bool enabled) = 0;
    // Wires drops: fileOpen opens a file by its content. Controls added to
    // blockers refuse drops that would reach a target through them.
    virtual void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) = 0;

protected:
    // Command<number>, captioned with the catalogue's text textId.
    QPushButton *addCommand(int number, int textId, const QRect &geometry, QWidget *parent = nullptr);
    // Sets each command's caption in the current language.
    void applyCommandTexts();
    void setCommandsEnabled(bool enabled);

    const Texts &m_texts;

private:
    struct Command
    {
        QPushButton *button;
        int textId;
    };
    std::map<int, Command> m_commands;
};
