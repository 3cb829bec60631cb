#pragma once

#include <QDialog>
#include <QFont>

#include <functional>

class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The text tool's settings: a line of text, its font and size in logo
// pixels, black or white. The text itself is shown on the logo, where the
// user drags it to its place; Apply puts it there.
class LcdTextTool : public QDialog
{
    Q_OBJECT

public:
    explicit LcdTextTool(QWidget *parent);

    QString text() const;
    QFont font() const;
    bool black() const;
    QLineEdit *textField() const { return m_text; }
    QFontComboBox *fontBox() const { return m_family; }
    QSpinBox *sizeBox() const { return m_size; }
    QRadioButton *whiteOption() const { return m_white; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Captions in the window's language; texts come from the catalogue.
    void applyTexts(const std::function<QString(int)> &text);

signals:
    // Text, font, size or colour changed.
    void settingsChanged();

private:
    QLineEdit *m_text;
    QFontComboBox *m_family;
    QSpinBox *m_size;
    QRadioButton *m_black;
    QRadioButton *m_white;
    QLabel *m_labels[4] = {};
    QPushButton *m_apply;
    QPushButton *m_cancel;
};
