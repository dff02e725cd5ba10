#pragma once

#include <QRect>

namespace corvessa {

/// Logical pixels of a length in twips (1/1440 inch): 15 twips per pixel at 96 dpi.
constexpr int twips(int length)
{
    return length / 15;
}

/// Rectangle of a control placed in twips: left, top, width and height.
constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

} // namespace corvessa
