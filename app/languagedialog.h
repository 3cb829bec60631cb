#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The chooser of the first start: confirming with OK or by closing the
// window gives the offset of the language chosen (base/languages.h).
class LanguageDialog : public QWidget
{
    Q_OBJECT

public:
    explicit LanguageDialog(QWidget *owner = nullptr);

    QComboBox *languageList() const { return m_languageList; }
    QPushButton *okButton() const { return m_okButton; }

signals:
    void confirmed(int language);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void confirm();

    QComboBox *m_languageList;
    QPushButton *m_okButton;
    bool m_confirmed = false;
};
