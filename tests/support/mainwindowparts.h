#pragma once

#include "app/aboutdialog.h"
#include "app/channellistpage.h"
#include "app/connectiondialog.h"
#include "app/languagedialog.h"
#include "app/mainwindow.h"
#include "app/readmewindow.h"
#include "bootlogo/bootlogopage.h"
#include "lcd/lcdpage.h"
#include "ui/lighttab.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// The main window's parts as a test reaches them: by the object names the
// window gives them, as a user finds them by their place on the screen.

inline LightTab *tabStrip(const MainWindow &window)
{
    return window.findChild<LightTab *>(QStringLiteral("LightTab1"));
}

// The page frames in tab order: LCD, boot logo, channel lists.
inline TabPage *tabPage(const MainWindow &window, int index)
{
    return window.findChild<TabPage *>(QStringLiteral("Frame7(%1)").arg(index));
}

inline LcdPage *lcdPage(const MainWindow &window)
{
    return qobject_cast<LcdPage *>(tabPage(window, 0));
}

inline BootLogoPage *bootLogoPage(const MainWindow &window)
{
    return qobject_cast<BootLogoPage *>(tabPage(window, 1));
}

inline ChannelListPage *channelListPage(const MainWindow &window)
{
    return qobject_cast<ChannelListPage *>(tabPage(window, 2));
}

// The button named "Command<number>" on whichever page it lives.
inline QPushButton *command(const MainWindow &window, int number)
{
    for (int i = 0; TabPage *page = tabPage(window, i); ++i)
        if (QPushButton *button = page->command(number))
            return button;
    return nullptr;
}

// A menu (as its entry in the menu above it) or a menu item by its name.
inline QAction *menuAction(const MainWindow &window, const QString &name)
{
    if (const QMenu *menu = window.findChild<QMenu *>(name))
        return menu->menuAction();
    return window.findChild<QAction *>(name);
}

inline QAction *recentFileAction(const MainWindow &window, int number)
{
    return window.findChild<QAction *>(QStringLiteral("mnuRecent(%1)").arg(number));
}

inline ConnectionDialog *connectionDialog(const MainWindow &window)
{
    return window.findChild<ConnectionDialog *>(QStringLiteral("Form2"));
}

// The first start's language chooser while it is open, else null.
inline LanguageDialog *languageDialog(const MainWindow &window)
{
    return window.findChild<LanguageDialog *>(QStringLiteral("frmLanguage"));
}

// Marlune's own read-me window while it is open, else null.
inline ReadmeWindow *readmeWindow(const MainWindow &window)
{
    return window.findChild<ReadmeWindow *>(QStringLiteral("ReadmeWindow"));
}

// The about box while it is open, else null. It is a window of its own,
// not a child of the main window.
inline AboutDialog *aboutDialog(const MainWindow &)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("frmAbout"))
            if (auto *about = qobject_cast<AboutDialog *>(widget))
                return about;
    return nullptr;
}

// The running transfer's progress line and its Cancel button, beside the menus.
inline QLabel *transferProgress(const MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("lblTransferProgress"));
}

inline QPushButton *cancelTransferButton(const MainWindow &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("cmdCancelTransfer"));
}

// The current box's name beside the menus.
inline QLabel *boxName(const MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("lblBox"));
}
