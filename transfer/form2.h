#pragma once

#include "transfer/connectionsettings.h"
#include "transfer/pinger.h"

#include <QDialog>
#include <memory>

class IpAddressControl;
class QGroupBox;
class QLineEdit;
class QPushButton;
class Shell;

// "FTP Einstellung": the box's address, the FTP login and the four box
// folders. Its fields are the only store of the connection settings: the
// configuration file fills and reads them, the transfers use them as they
// stand. Made once, hidden, for the whole run; its buttons and its close
// box only hide it.
class Form2 : public QDialog, public ConnectionSettings
{
    Q_OBJECT

public:
    // shell gives the catalogue texts and the prompter of the ping
    // message; without a pinger the address control pings for real.
    explicit Form2(Shell &shell, std::unique_ptr<Pinger> pinger = nullptr, QWidget *parent = nullptr);
    ~Form2() override;

    QString field(ConnectionField which) const override;
    void setField(ConnectionField which, const QString &value) override;

    // Captions in the shell's current language; "PING" stays.
    void applyTexts();
    // The menu item's part after its Config_load: shows the dialog
    // without blocking the main window and readies the address control.
    void showFromMenu();

signals:
    // "speichern": the owner writes the configuration; the dialog hides.
    void saveRequested();
    // "abbrechen": the owner reads the configuration again; the dialog hides.
    void loadRequested();

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    QLineEdit *textOf(ConnectionField which) const;

    Shell &m_shell;
    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7;
    IpAddressControl *ccrpIPAddress1;
    QLineEdit *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;
    QPushButton *Command1, *Command2, *Command3;
};
