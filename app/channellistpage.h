#pragma once

#include "box/transfercontext.h"
#include "ui/tabpage.h"

#include <map>

class QGroupBox;
class QPushButton;

// The settings page, tabPage(2): download and upload of the channel lists
// of the box's three user interfaces, and the way to the editor of
// Neutrino's.
class ChannelListPage : public TabPage
{
    Q_OBJECT

public:
    ChannelListPage(const TransferContext &transfers, QWidget *parent = nullptr);

    QString tabCaption() const override { return QStringLiteral("             Settings (FTP)             "); }
    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    // The group box of the Neutrino, Enigma or Lcars files by the number in its objectName(): 4, 5 or 6.
    QGroupBox *frame(int number) const;
    // Below the Neutrino files: opens the window that edits them.
    QPushButton *channelListsButton() const { return m_channelLists; }

signals:
    void channelListsRequested();

private:
    std::map<int, QGroupBox *> m_frames;
    QPushButton *m_channelLists;
    TransferContext m_transfers;
};
