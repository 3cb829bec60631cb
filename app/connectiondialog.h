#pragma once

#include "base/connectionsettings.h"
#include "box/pinger.h"
#include "box/transfercontext.h"

#include <QDialog>
#include <memory>

class IpAddressControl;
class SavedBoxes;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "FTP Einstellung": the box's address, the FTP login and the four box
// folders. Shows and edits the connection settings it is given: what the
// user types goes into them at once, and what others set there shows at
// once. Made once, hidden, for the whole run; its buttons and its close
// box only hide it.
class ConnectionDialog : public QDialog, private ConnectionSettingsEditor
{
    Q_OBJECT

public:
    // transfers gives the catalogue texts, the prompter of the ping
    // message and the test login; without a pinger the address control
    // pings for real.
    // Edits the settings in place; they are kept by reference.
    explicit ConnectionDialog(ConnectionSettings &settings, const TransferContext &transfers,
                              std::unique_ptr<Pinger> pinger = nullptr, QWidget *parent = nullptr);
    ~ConnectionDialog() override;

    // The boxes to choose from; the list shows them once set.
    void setSavedBoxes(SavedBoxes *book);
    void showBoxes();

    // Captions in the current language; "PING" stays.
    void applyTexts();
    // The menu item's part after its loadConfig: shows the dialog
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
    void tellBoxesNotSaved();
    // ConnectionSettingsEditor
    QString showField(ConnectionField which, const QString &value) override;
    void showPassiveMode(bool passive) override;
    QString fieldText(ConnectionField which) const;

    void saveSettings();
    void discardSettings();
    void pingBox();
    void testLogin();
    void chooseBox(int index);
    void newBox();
    void deleteBox();
    QLineEdit *textOf(ConnectionField which) const;

    ConnectionSettings &m_settings;
    TransferContext m_transfers;
    // Set while a value from outside is being shown, so that it is not
    // taken back as an edit.
    bool m_showing = false;
    QGroupBox *m_addressFrame, *m_userFrame, *m_passwordFrame, *m_boxPathFrame, *m_neutrinoPathFrame, *m_enigmaPathFrame, *m_lcarsPathFrame;
    IpAddressControl *m_address;
    QLineEdit *m_userEdit, *m_passwordEdit, *m_boxPathEdit, *m_neutrinoPathEdit, *m_enigmaPathEdit, *m_lcarsPathEdit;
    QPushButton *m_saveButton, *m_cancelButton, *m_pingButton;
    QCheckBox *m_passive;
    QPushButton *m_testLogin;
    QComboBox *m_boxes;
    QPushButton *m_newBox;
    QPushButton *m_deleteBox;
    SavedBoxes *m_book = nullptr;
};
