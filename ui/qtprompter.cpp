/*
 * Implements the Prompter dialogs with Qt's modal boxes. Each call parents its dialog to the
 * active window, runs it with exec() and returns a bool, or a string that is empty on cancel. Both
 * questions share askYesNo and differ only in the default button, and both file calls go through
 * runFileDialog, which converts each FileFilter with qtNameFilter first.
 */
#include "ui/qtprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// PromptIcon::None, and any value not listed, gives a box without an icon.
QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Null when no application window is active; the dialog then opens without a parent.
QWidget *owner()
{
    return QApplication::activeWindow();
}

} // namespace

void QtPrompter::message(const QString &title, const QString &text, PromptIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, owner());
    box.exec();
}

namespace {

bool askYesNo(const QString &title, const QString &text, PromptIcon icon, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setDefaultButton(byDefault);
    // Any result other than Yes, including closing the box, gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool QtPrompter::question(const QString &title, const QString &text, PromptIcon icon)
{
    return askYesNo(title, text, icon, QMessageBox::Yes);
}

bool QtPrompter::questionDefaultNo(const QString &title, const QString &text, PromptIcon icon)
{
    return askYesNo(title, text, icon, QMessageBox::No);
}

QString QtPrompter::input(const QString &title, const QString &prompt, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancel yields a null QString whatever was typed; an accepted empty entry yields an empty
    // one.
    return ok ? text : QString();
}

QString QtPrompter::openFile(const FileDialogRequest &request)
{
    return runFileDialog(request, false);
}

QString QtPrompter::saveFile(const FileDialogRequest &request)
{
    return runFileDialog(request, true);
}

// Example: name "Text" with patterns {"*.txt", "*.log"} has no "(*.txt;*.log)" suffix, so it
// becomes "Text (*.txt *.log)".
QString QtPrompter::qtNameFilter(const FileFilter &filter)
{
    QStringList patterns;
    for (const QString &p : filter.patterns)
        patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
    const QString joined = patterns.join(u' ');
    // A name that already shows its patterns shows Qt's form of them instead.
    const QString own = u'(' + filter.patterns.join(u';') + u')';
    if (filter.name.endsWith(own))
        return filter.name.left(filter.name.size() - own.size()) + u'(' + joined + u')';
    return filter.name + QStringLiteral(" (") + joined + u')';
}

QString QtPrompter::runFileDialog(const FileDialogRequest &request, bool save)
{
    QFileDialog dialog(owner(), request.title, request.initialDirectory);
    QStringList nameFilters;
    for (const FileFilter &filter : request.filters)
        nameFilters << qtNameFilter(filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The suffix is added only when the typed name has none.
        dialog.setDefaultSuffix(request.defaultExtension);
        if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
    } else {
        // A typed name that does not exist is returned like any other.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    // Cancel, or acceptance with nothing selected, returns an empty string; otherwise only the
    // first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
