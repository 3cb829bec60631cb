#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The chooser of the first start: confirming with OK or by closing the
// window gives the offset of the language chosen (base/languages.h).
class FrmLanguage : public QWidget
{
    Q_OBJECT

public:
    explicit FrmLanguage(QWidget *owner = nullptr);

    QComboBox *combo1() const { return m_combo1; }
    QPushButton *command1() const { return m_command1; }

signals:
    void confirmed(int language);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void confirm();

    QComboBox *m_combo1;
    QPushButton *m_command1;
    bool m_confirmed = false;
};
