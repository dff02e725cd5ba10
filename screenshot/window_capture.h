#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace corvessa {

/// Renders the client area of window (below its menu bar; of a main window, down to the end of
/// its central widget) into an RGB image in device pixels; its devicePixelRatio() is the
/// window's, so a ratio of 2 doubles both sides.
QImage captureClientArea(QWidget *window);

/// Writes image to path in the given Qt image format ("BMP", "PNG"), replacing the file whole or
/// not at all. Returns an empty string on success, otherwise the reason as the system states it.
QString writeImageFile(const QImage &image, const QString &path, const char *format);

} // namespace corvessa
