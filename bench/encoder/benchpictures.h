#pragma once

#include <QImage>
#include <QList>
#include <QString>

// 720 x 576 pictures of the kinds that become boot logos, made at run
// time so the figures can be repeated anywhere: a photo-like landscape
// (fractal noise, its detail falling off like a natural picture's), a
// flat logo with text, a page of small text, the photo under heavy grain,
// and coloured noise (the worst case).
struct BenchPicture
{
    QString name;
    QImage image;
};

QList<BenchPicture> benchPictures();
