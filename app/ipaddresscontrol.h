#pragma once

#include "box/pinger.h"

#include <QFrame>
#include <array>
#include <memory>

class QLineEdit;

// Four octet fields in one box, read and written as dotted text.
class IpAddressControl : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    // Without a pinger, pings go out through IcmpPinger.
    explicit IpAddressControl(std::unique_ptr<Pinger> pinger = nullptr, QWidget *parent = nullptr);
    ~IpAddressControl() override;

    // "a.b.c.d" as the fields stand; an octet left empty stays empty
    // ("192.168..23"); "" when all four are empty.
    QString text() const;
    // Takes up to four dot-separated numbers of 0-255, leading zeros
    // read as decimal; anything else leaves that octet empty.
    void setText(const QString &text);

    // True when the address in the fields answered.
    bool ping();
    // Runs after the dialog is shown and after each ping message: the
    // first octet gets the focus, ready to be typed over.
    void afterShow();

signals:
    // Any octet changed, typed or set.
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusOctet(size_t index);

    static constexpr size_t NoOctet = size_t(-1);
    // The octet that a third digit moved on to, until the next key.
    size_t m_advancedTo = NoOctet;

    std::array<QLineEdit *, 4> m_octets {};
    std::unique_ptr<Pinger> m_pinger;
};
