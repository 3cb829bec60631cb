#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The boot-logo preview: shows the first picture of an MPEG-1 file, scaled
// to its area on black. The picture is decoded when the file name is set and
// the file closed at once, so the shown file can be replaced or deleted at
// any time. A file that does not decode shows nothing and raises nothing.
class MediaPlayer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)

public:
    static constexpr int TwipsPerPixel = 15;

    explicit MediaPlayer(QWidget *parent = nullptr);

    // The path last set, also when it did not decode: it is the current boot
    // logo that saving copies and uploading sends. "" when nothing is shown.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path);
    // What clearPreview needs: an empty file name, nothing shown.
    void reset() { setFileName(QString()); }

    // Callers set the height first, then the width (2565 and 3206 give
    // 171 x 214 pixels, the 576 : 720 of the logo).
    void setHeightTwips(int twips);
    void setWidthTwips(int twips);

    // The decoded picture; null when the preview is empty.
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fileName;
    QImage m_picture;
    // The picture reduced to the screen pixels it is drawn on.
    QImage m_shown;
    qint64 m_shownFrom = 0;
};
