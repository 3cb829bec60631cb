/*
 * Builds the text tool's dialog from a text field, a font family box, a size box, a black or white
 * choice, a wrapping note row and Apply and Cancel buttons. Any edit to these fields emits
 * settingsChanged so the preview can be redrawn, and the getters read the fields at the moment
 * they are called. Captions stay empty until applyTexts fills them.
 */
#include "lcd/lcdtexttool.h"

#include "lcd/lcdtext.h"

#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

LcdTextTool::LcdTextTool(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LcdTextTool"));
    auto *form = new QFormLayout(this);
    m_text = new QLineEdit(this);
    m_family = new QFontComboBox(this);
    m_family->setCurrentFont(QFont(QStringLiteral("Liberation Sans")));
    m_size = new QSpinBox(this);
    m_size->setRange(4, 64);
    m_size->setValue(16);
    m_black = new QRadioButton(this);
    m_white = new QRadioButton(this);
    m_black->setChecked(true);
    auto *colours = new QHBoxLayout;
    colours->addWidget(m_black);
    colours->addWidget(m_white);
    // The four labels start empty; three caption the rows below and the fourth is the note row.
    for (QLabel *&label : m_labels)
        label = new QLabel(this);
    form->addRow(m_labels[0], m_text);
    form->addRow(m_labels[1], m_family);
    form->addRow(m_labels[2], m_size);
    form->addRow(QString(), colours);
    m_labels[3]->setWordWrap(true);
    form->addRow(m_labels[3]);
    auto *buttons = new QHBoxLayout;
    m_apply = new QPushButton(this);
    m_apply->setDefault(true);
    m_cancel = new QPushButton(this);
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    form->addRow(buttons);
    // Labels 0 to 2 are tied to the text field, the family box and the size box, in that order, so
    // a label's shortcut focuses its field.
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setBuddy(i == 0 ? static_cast<QWidget *>(m_text) : i == 1 ? static_cast<QWidget *>(m_family) : m_size);

    connect(m_text, &QLineEdit::textChanged, this, &LcdTextTool::settingsChanged);
    connect(m_family, &QFontComboBox::currentFontChanged, this, &LcdTextTool::settingsChanged);
    connect(m_size, &QSpinBox::valueChanged, this, &LcdTextTool::settingsChanged);
    // Only the black option is watched: switching to white unchecks black, which emits toggled
    // too, so either choice reaches settingsChanged.
    connect(m_black, &QRadioButton::toggled, this, &LcdTextTool::settingsChanged);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString LcdTextTool::text() const
{
    return m_text->text();
}

QFont LcdTextTool::font() const
{
    return lcdTextFont(m_family->currentFont().family(), m_size->value());
}

bool LcdTextTool::black() const
{
    return m_black->isChecked();
}

void LcdTextTool::applyTexts(const std::function<QString(int)> &text)
{
    // Each caption is looked up by its number through text and set again on every call.
    setWindowTitle(text(10733));
    m_labels[0]->setText(text(10736));
    m_labels[1]->setText(text(10734));
    m_labels[2]->setText(text(10735));
    m_labels[3]->setText(text(10739));
    m_black->setText(text(10046));
    m_white->setText(text(10047));
    m_apply->setText(text(10737));
    m_cancel->setText(text(10738));
}
