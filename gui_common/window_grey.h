#pragma once

#include <QRgb>

namespace corvessa {

/// The grey of the window's background and of its buttons, the same on every desktop. Every
/// background the window paints is this grey, and the screenshot's PNG turns exactly this
/// colour transparent.
inline constexpr QRgb windowGrey = qRgb(240, 240, 240);

} // namespace corvessa
