/*
 * Keeps each page's command buttons in a map keyed by number, together with their catalogue text
 * id. Captions can then be redone when the language changes, and all commands can be enabled or
 * disabled together.
 */
#include "ui/tabpage.h"

#include "base/texts.h"

#include <QPushButton>

TabPage::TabPage(const Texts &texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
{
}

QPushButton *TabPage::command(int number) const
{
    const auto it = m_commands.find(number);
    return it == m_commands.end() ? nullptr : it->second.button;
}

QPushButton *TabPage::addCommand(int number, int textId, const QRect &geometry, QWidget *parent)
{
    auto *button = new QPushButton(m_texts.catalogueText(textId), parent ? parent : this);
    button->setObjectName(QStringLiteral("Command%1").arg(number));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    // A repeated number replaces the map entry, but the earlier button stays on its parent.
    m_commands[number] = {button, textId};
    return button;
}

void TabPage::applyCommandTexts()
{
    for (const auto &[number, command] : m_commands)
        command.button->setText(m_texts.catalogueText(command.textId));
}

void TabPage::setCommandsEnabled(bool enabled)
{
    for (const auto &[number, command] : m_commands)
        command.button->setEnabled(enabled);
}
