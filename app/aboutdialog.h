#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: icon, title, version, description, disclaimer and OK. It
// exists only while shown; the main window disables itself meanwhile.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    // A window of its own (no parent), so that disabling the main window
    // leaves this one usable; transientFor keeps it above the main window.
    AboutDialog(QWidget *transientFor, const QIcon &icon);

    // "Version 1.23" for 1.2.3: minor and revision run together.
    static QString versionText(int major, int minor, int patch);

    // The texts that follow the language: caption, description, disclaimer.
    void applyTexts(const QString &caption, const QString &description, const QString &disclaimer);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    QLabel *disclaimerLabel() const { return m_disclaimerLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QPushButton *okButton() const { return m_okButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
    QLabel *m_versionLabel;
    QLabel *m_descriptionLabel;
    QLabel *m_disclaimerLabel;
    QPushButton *m_okButton;
};
