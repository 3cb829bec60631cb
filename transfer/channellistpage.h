#pragma once

#include <QWidget>

#include <map>

class QGroupBox;
class QPushButton;

// The settings page, Frame7(2): download and upload of the channel lists
// of the box's three user interfaces.
class ChannelListPage : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelListPage(QWidget *parent = nullptr);

    QPushButton *command(int number) const;
    // Frame4, Frame5 or Frame6.
    QGroupBox *frame(int number) const;

private:
    std::map<int, QPushButton *> m_commands;
    std::map<int, QGroupBox *> m_frames;
};
