/*
 * Builds a framed row of four octet edits that act as one address box, converts between them and
 * dotted text, and pings that text through the injected Pinger. A shared validator keeps each edit
 * at 0-255. A third typed digit moves the focus on and records the target in m_advancedTo. The
 * event filter reads that marker on the next "." press, so the habitual dot is swallowed once.
 */
#include "app/ipaddresscontrol.h"

#include "box/icmppinger.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringList>

IpAddressControl::IpAddressControl(std::unique_ptr<Pinger> pinger, QWidget *parent)
    : QFrame(parent), m_pinger(pinger ? std::move(pinger) : std::make_unique<IcmpPinger>())
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    // The pattern also matches the empty string, so an octet can be cleared; "255" passes, "256"
    // is refused.
    auto *octetPattern = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(?:25[0-5]|2[0-4]\\d|[01]?\\d?\\d)?$")), this);
    for (size_t i = 0; i < m_octets.size(); ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), this));
        auto *octet = new QLineEdit(this);
        octet->setObjectName(QStringLiteral("octet%1").arg(i + 1));
        octet->setFrame(false);
        octet->setAlignment(Qt::AlignCenter);
        octet->setMaxLength(3);
        octet->setValidator(octetPattern);
        octet->installEventFilter(this);
        // A third digit completes the octet; typing runs on into the next.
        connect(octet, &QLineEdit::textEdited, this, [this, i](const QString &typed) {
            // Every edit clears the marker first, so it stays set only right after the edit that
            // moved on; the last octet never sets it.
            m_advancedTo = NoOctet;
            if (typed.size() == 3 && i + 1 < m_octets.size()) {
                focusOctet(i + 1);
                m_advancedTo = i + 1;
            }
        });
        connect(octet, &QLineEdit::textChanged, this, &IpAddressControl::textChanged);
        row->addWidget(octet, 1);
        m_octets[i] = octet;
    }
    // Focusing the control lands in the first octet.
    setFocusProxy(m_octets[0]);
}

IpAddressControl::~IpAddressControl() = default;

QString IpAddressControl::text() const
{
    QStringList parts;
    bool allEmpty = true;
    for (const QLineEdit *octet : m_octets) {
        // "01" typed by hand is the octet 1.
        parts << (octet->text().isEmpty() ? QString() : QString::number(octet->text().toUInt()));
        allEmpty = allEmpty && octet->text().isEmpty();
    }
    // For example, fields "192", "", "", "1" give "192...1".
    return allEmpty ? QString() : parts.join(u'.');
}

void IpAddressControl::setText(const QString &text)
{
    const QStringList parts = text.split(u'.');
    for (size_t i = 0; i < m_octets.size(); ++i) {
        // Missing parts come back empty, so "10.1" leaves the last two octets blank; parts after
        // the fourth are ignored.
        const QString part = parts.value(qsizetype(i)).trimmed();
        // Signs, blanks inside or letters ("1e2") fail the digit check and leave the octet empty.
        bool digitsOnly = !part.isEmpty() && part.size() <= 3;
        for (const QChar c : part)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        const uint value = part.toUInt();
        m_octets[i]->setText(digitsOnly && value <= 255 ? QString::number(value) : QString());
    }
}

bool IpAddressControl::ping()
{
    return m_pinger->ping(text());
}

void IpAddressControl::afterShow()
{
    focusOctet(0);
}

void IpAddressControl::focusOctet(size_t index)
{
    m_octets[index]->setFocus(Qt::OtherFocusReason);
    m_octets[index]->selectAll();
}

bool IpAddressControl::eventFilter(QObject *watched, QEvent *event)
{
    // "." moves on to the next octet, as in the usual address boxes. Right
    // after a third digit has moved on by itself, the "." the user types
    // out of habit belongs to that move and is swallowed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Period) {
        // Read and reset before testing, so at most one "." is swallowed per advance.
        const size_t advancedTo = m_advancedTo;
        m_advancedTo = NoOctet;
        if (advancedTo != NoOctet && watched == m_octets[advancedTo])
            return true;
        for (size_t i = 0; i + 1 < m_octets.size(); ++i) {
            if (watched == m_octets[i]) {
                focusOctet(i + 1);
                return true;
            }
        }
        // A "." in the last octet is swallowed as well and never reaches the field.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
