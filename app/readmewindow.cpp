/*
 * Shows a read-me file as plain text in a top-level window of its own: the constructor builds a
 * word-wrapped reason label above a read-only, unwrapped, fixed-width text view, and showFile
 * fills both, titles the window with the file's name and brings it to the front. The file is read
 * with a limit of ReadmeMaxBytes.
 */
#include "app/readmewindow.h"

#include "base/fileaccess.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The read-me files are a few kilobytes; anything far larger is not one.
constexpr qint64 ReadmeMaxBytes = 1024 * 1024;

} // namespace

ReadmeWindow::ReadmeWindow(QWidget *parent)
    : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ReadmeWindow"));
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("lblReason"));
    m_reason->setWordWrap(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtReadme"));
    m_text->setReadOnly(true);
    // The files are laid out for a fixed-width font.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reason);
    layout->addWidget(m_text);
    resize(640, 480);
}

void ReadmeWindow::showFile(const QString &path, const QString &reason)
{
    setWindowTitle(QFileInfo(path).fileName());
    m_reason->setText(reason);
    QString error;
    const std::optional<QByteArray> bytes = readFileHead(path, ReadmeMaxBytes, &error);
    // When no bytes come back, the view shows the path followed by the error text readFileHead
    // gave.
    m_text->setPlainText(bytes ? QString::fromUtf8(*bytes) : path + QStringLiteral(": ") + error);
    show();
    raise();
    activateWindow();
}
