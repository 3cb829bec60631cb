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
    return it == m_commands.end() ? nullptr : it->second;
}

QPushButton *TabPage::addCommand(int number, const QString &caption, const QRect &geometry, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent ? parent : this);
    button->setObjectName(QStringLiteral("Command%1").arg(number));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    m_commands[number] = button;
    return button;
}

void TabPage::applyCommandTexts()
{
    for (const auto &[number, button] : m_commands)
        button->setText(m_texts.Text_load(10011 + number));
}

void TabPage::setCommandsEnabled(bool enabled)
{
    for (const auto &[number, button] : m_commands)
        button->setEnabled(enabled);
}
