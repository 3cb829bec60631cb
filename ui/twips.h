#pragma once

#include <QRect>

// The windows are laid out in twips, the unit of their original design:
// 15 to a pixel, cut down to whole pixels.
constexpr int TwipsPerPixel = 15;

inline QRect twips(int left, int top, int width, int height)
{
    return QRect(left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel);
}
