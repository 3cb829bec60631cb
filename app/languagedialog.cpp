#include "app/languagedialog.h"

#include "base/languages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

LanguageDialog::LanguageDialog(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QStringLiteral("Choose your language"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(233, 81);

    m_languageList = new QComboBox(this);
    m_languageList->setObjectName(QStringLiteral("Combo1"));
    m_languageList->setEditable(false);
    for (const Language &language : allLanguages())
        m_languageList->addItem(QString::fromUtf8(language.name));
    m_languageList->setCurrentIndex(0);
    m_languageList->setGeometry(16, 16, 201, 21);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("Command1"));
    m_okButton->setGeometry(72, 48, 89, 25);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &LanguageDialog::close);
    // Escape closes it as the close box does, keeping the language shown.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &LanguageDialog::close);
    // A plain window has no default button of its own: Return and the
    // keypad's Enter press OK, as in every dialog.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, m_okButton, &QPushButton::click);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void LanguageDialog::confirm()
{
    if (m_confirmed)
        return;
    m_confirmed = true;
    const int index = m_languageList->currentIndex();
    const std::vector<Language> &languages = allLanguages();
    const bool listed = index >= 0 && index < int(languages.size());
    emit confirmed(languages[listed ? index : 0].offset);
}

void LanguageDialog::closeEvent(QCloseEvent *event)
{
    // OK and the close box both confirm; the main window is shown before
    // this window goes, so the program never runs out of windows.
    confirm();
    event->accept();
}
