#pragma once

#include "lcd/lcdlogo.h"

#include <set>
#include <utility>

// A logo's black pixels as (x, y) pairs: a failure shows which differ.
using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

inline Pixels blackPixels(const LcdLogo &logo)
{
    Pixels black;
    for (int y = 0; y < LcdLogo::Height; ++y)
        for (int x = 0; x < LcdLogo::Width; ++x)
            if (logo.isBlack(x, y))
                black.insert({x, y});
    return black;
}
