#pragma once

#include "base/connectionsettings.h"
#include "box/pinger.h"
#include "box/transfercontext.h"

#include <QDialog>
#include <memory>

class IpAddressControl;
class BoxBook;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "FTP Einstellung": the box's address, the FTP login and the four box
// folders. Its fields are the only store of the connection settings: the
// configuration file fills and reads them, the transfers use them as they
// stand. Made once, hidden, for the whole run; its buttons and its close
// box only hide it.
class Form2 : public QDialog, public ConnectionSettings
{
    Q_OBJECT

public:
    // transfers gives the catalogue texts, the prompter of the ping
    // message and the test login; without a pinger the address control
    // pings for real.
    explicit Form2(const TransferContext &transfers, std::unique_ptr<Pinger> pinger = nullptr,
                   QWidget *parent = nullptr);
    ~Form2() override;

    QString field(ConnectionField which) const override;
    void setField(ConnectionField which, const QString &value) override;
    bool passiveMode() const override;
    void setPassiveMode(bool passive) override;

    // The boxes to choose from; the list shows them once set.
    void setBoxBook(BoxBook *book);
    void showBoxes();

    // Captions in the current language; "PING" stays.
    void applyTexts();
    // The menu item's part after its Config_load: shows the dialog
    // without blocking the main window and readies the address control.
    void showFromMenu();

signals:
    // "speichern": the owner writes the configuration; the dialog hides.
    void saveRequested();
    // "abbrechen": the owner reads the configuration again; the dialog hides.
    void loadRequested();
    // Another box became the current one, or a new one was added: its
    // settings are in the fields and want saving.
    void boxChanged();

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void testLogin();
    void chooseBox(int index);
    void newBox();
    void deleteBox();
    QLineEdit *textOf(ConnectionField which) const;

    TransferContext m_transfers;
    QGroupBox *m_frame1, *m_frame2, *m_frame3, *m_frame4, *m_frame5, *m_frame6, *m_frame7;
    IpAddressControl *m_ccrpIPAddress1;
    QLineEdit *m_text2, *m_text3, *m_text4, *m_text5, *m_text6, *m_text7;
    QPushButton *m_command1, *m_command2, *m_command3;
    QCheckBox *m_passive;
    QPushButton *m_testLogin;
    QComboBox *m_boxes;
    QPushButton *m_newBox;
    QPushButton *m_deleteBox;
    BoxBook *m_book = nullptr;
};
