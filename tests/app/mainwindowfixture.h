#pragma once

#include "app/mainwindow.h"
#include "base/catalogue.h"
#include "base/infilepasswordstore.h"
#include "bootlogo/bootlogopage.h"
#include "lcd/lcdpage.h"
#include "support/mainwindowparts.h"
#include "support/scriptedprompter.h"
#include "support/testfiles.h"
#include "ui/lighttab.h"
#include "app/channellistpage.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

// A main window in a temporary program folder, answering through scripted prompts.
class MainWindowFixture : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // A configuration file that exists, so no language chooser comes up.
    void writeConfig() { testfiles::write(path("marlune.cfg"), "[Marlune]\r\n"); }

    MainWindow &start(const QStringList &arguments = {})
    {
        MainWindowSetup setup;
        setup.programDir = dir.path();
        setup.prompter = &prompts;
        setup.arguments = arguments;
        setup.makePasswordStore = makePasswordStore;
        setup.openUrl = openUrl;
        setup.startDetached = startDetached;
        form = std::make_unique<MainWindow>(setup);
        form->startUp();
        return *form;
    }

    // The page frame that is visible, or -1 when not exactly one is.
    int visiblePage() const
    {
        int visible = -1;
        for (int i = 0; TabPage *page = tabPage(*form, i); ++i)
            if (page->isVisibleTo(form.get())) {
                if (visible >= 0)
                    return -1;
                visible = i;
            }
        return visible;
    }

    // Drops files on the widget at pos as the desktop would: enter, then
    // drop on the widget under the pointer; then lets the deferred load run.
    bool drop(QWidget *widget, const QStringList &files, QPoint pos = QPoint(2, 2))
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &dropEvent);
        QApplication::processEvents();
        return dropEvent.isAccepted();
    }

    QString text(int id, int language = 0) const { return catalogueText(id, language); }

    QTemporaryDir dir;
    ScriptedPrompter prompts;
    // The desktop's handlers; null uses the real ones.
    std::function<bool(const QUrl &)> openUrl;
    std::function<bool(const QString &)> startDetached;
    // The password stays in the configuration file unless a test says otherwise.
    std::function<std::unique_ptr<PasswordStore>()> makePasswordStore = [] {
        return std::make_unique<InFilePasswordStore>();
    };
    std::unique_ptr<MainWindow> form;
};
