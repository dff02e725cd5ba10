#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace corvessa {

/// The part of a client-area capture that goes into the PNG, in logical pixels: everything
/// below the input box, that is the telemetry frame, the chart and the row of the screenshot
/// button (hidden while capturing) and the status line. It reaches past the bottom of the client
/// area and is clipped there.
inline constexpr QRect pngCropRect{1, 95, 659, 445};

/// pngCropRect scaled by the capture's devicePixelRatio() and clipped to the capture.
QImage cropForPng(const QImage &capture);

/// An 8-bit indexed copy of image with at most 256 colours: the exact colours when there are no
/// more, a palette chosen by libimagequant otherwise. windowGrey gets alpha 0.
/// Returns a null image when the colours cannot be reduced.
QImage toIndexedImage(const QImage &image);

/// Crops capture, reduces it to an indexed image and writes it to path as a palette PNG with
/// its transparent entry. Returns an empty string on success, otherwise what failed.
QString writeIndexedPng(const QImage &capture, const QString &path);

} // namespace corvessa
