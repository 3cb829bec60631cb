#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// The read-me in a plain text window of Marlune's own, for when the
// desktop's viewer cannot show it; the line above the text says why.
class ReadmeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ReadmeWindow(QWidget *parent = nullptr);

    // Shows the file (or the reason it cannot be read) under the reason
    // the desktop's viewer did not show it.
    void showFile(const QString &path, const QString &reason);

    QLabel *reasonLabel() const { return m_reason; }
    QPlainTextEdit *textView() const { return m_text; }

private:
    QLabel *m_reason;
    QPlainTextEdit *m_text;
};
