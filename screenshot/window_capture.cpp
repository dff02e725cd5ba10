#include "screenshot/window_capture.h"

#include <QFile>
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
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();

    QImageWriter writer(&file, format);
    QString error;
    if (!writer.write(image))
        error = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    // A full disk shows only when the buffered rest reaches the file.
    else if (!file.flush() || file.error() != QFileDevice::NoError)
        error = file.errorString();
    file.close();

    // Leave no half-written picture behind; a file that was already there (a device, an older
    // shot) is not ours to remove.
    if (!error.isEmpty() && !existed)
        QFile::remove(path);
    return error;
}

} // namespace corvessa
