#pragma once

#include "lcd/lcdlogo.h"
#include "tabstrip/tabpage.h"

#include <map>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class LcdPicture;
class Shell;

// The LCD page, Frame7(0): the logo with its load, save and drawing tools.
class LcdPage : public TabPage
{
    Q_OBJECT

public:
    LcdPage(Shell &shell, QWidget *parent = nullptr);

    LcdLogo &logo() { return m_logo; }
    const LcdLogo &logo() const { return m_logo; }
    // Loads into the logo and shows the result.
    bool LCD_load(const QString &path, bool skipRecent);
    bool LCD_save(const QString &path) const;
    void LCD_invert();

    void applyTexts() override;
    void setControlsEnabled(bool enabled) override;
    void installDrops(const FileAction &fileOpen, QSet<const QWidget *> &blockers) override;

    QGroupBox *frame1() const { return m_frame1; }
    QGroupBox *frame2() const { return m_frame2; }
    LcdPicture *picture1() const { return m_picture1; }
    QLabel *label(int number) const;
    QRadioButton *option1(int index) const { return m_option1[index]; }
    QRadioButton *option2(int index) const { return m_option2[index]; }
    int penWidth() const { return m_penWidth; }

    // The click handlers of the buttons.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    // Logo download and upload (FTP).
    void Command9_Click();
    void Command10_Click();

    void drawDot(int x, int y);
    // Repaints the logo at once.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *addButton(int number, const QString &caption, int x, int y);
    void reportSaveFailure(const QString &path, const QString &reason);
    // The two options of a frame and their words, placed so none overlaps.
    static void placeOptionRow(QRadioButton *const options[2], QLabel *first, QLabel *second);

    LcdLogo m_logo;
    int m_penWidth = 1;
    std::map<int, QLabel *> m_labels;
    LcdPicture *m_picture1 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QRadioButton *m_option1[2] = {};
    QRadioButton *m_option2[2] = {};
};
