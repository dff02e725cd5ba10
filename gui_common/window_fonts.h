#pragma once

class QFont;

namespace corvessa {

// The window is laid out on a 96-dpi pixel grid, so font sizes are given in pixels as well:
// a font measured in points would grow with the screen's dpi while the controls would not.

/// The window's sans-serif face ("MS Sans Serif" where it exists, else a close metric match)
/// at a size in points as the layout was designed (8.25 pt is 11 px).
QFont sansSerifFont(double points, bool bold = false);

/// The fixed-pitch face of the beacon input ("Courier New" or a close match), size in points.
QFont fixedFont(double points);

} // namespace corvessa
