#include "screenshot/window_capture.h"

#include "gui_common/atomic_file.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>

namespace corvessa {

QImage captureClientArea(QWidget *window)
{
    int top = 0;
    const auto *menuBar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (menuBar != nullptr && menuBar->isVisible())
        top = menuBar->geometry().bottom() + 1;
    // A main window's client area ends with its central widget: docks below it stay out.
    int bottom = window->height();
    if (const auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget())
        bottom = main->centralWidget()->geometry().bottom() + 1;
    // grab() renders the widgets themselves, so hidden ones (the screenshot button while it
    // is hidden) stay out and nothing depends on what the screen shows.
    const QPixmap pixmap = window->grab(QRect(0, top, window->width(), bottom - top));
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QString writeImageFile(const QImage &image, const QString &path, const char *format)
{
    // Encoded in memory first: a picture is a few megabytes at most, and the file is then
    // replaced in one step, so a full disk leaves the earlier picture whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return writer.errorString();
    return writeFileAtomically(path, bytes);
}

} // namespace corvessa
