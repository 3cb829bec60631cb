#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: icon, title, version, description, disclaimer and OK. It
// exists only while shown; the main window disables itself meanwhile.
class FrmAbout : public QDialog
{
    Q_OBJECT

public:
    // A window of its own (no parent), so that disabling the main window
    // leaves this one usable; transientFor keeps it above the main window.
    FrmAbout(QWidget *transientFor, const QIcon &icon);

    // "Version 1.23" for 1.2.3: minor and revision run together.
    static QString versionText(int major, int minor, int patch);

    // The texts that follow the language: caption, description, disclaimer.
    void applyTexts(const QString &caption, const QString &description, const QString &disclaimer);

    QLabel *lblTitle() const { return m_lblTitle; }
    QLabel *lblVersion() const { return m_lblVersion; }
    QLabel *lblDescription() const { return m_lblDescription; }
    QLabel *lblDisclaimer() const { return m_lblDisclaimer; }
    QLabel *picIcon() const { return m_picIcon; }
    QPushButton *cmdOK() const { return m_cmdOK; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_picIcon;
    QLabel *m_lblTitle;
    QLabel *m_lblVersion;
    QLabel *m_lblDescription;
    QLabel *m_lblDisclaimer;
    QPushButton *m_cmdOK;
};
