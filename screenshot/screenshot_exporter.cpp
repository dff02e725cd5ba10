/*
 * Carries out one screenshot. It hides the button, captures the client area, and names the files
 * from the settings prefix, the label and the date. It writes the bitmap, then writes the PNG from
 * the same capture, and removes the bitmap only once the PNG is written. The status line gets a
 * text after each step. Failures go through showError to m_messageBoxHandler, which tests can
 * replace to read the box instead of showing it.
 */
#include "screenshot/screenshot_exporter.h"

#include "screenshot/indexed_png.h"
#include "screenshot/screenshot_names.h"
#include "screenshot/window_capture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStandardPaths>

namespace corvessa {

ScreenshotExporter::ScreenshotExporter(QWidget *window, QAbstractButton *button, QLineEdit *status,
                                       QObject *parent)
    : QObject(parent), m_window(window), m_button(button), m_status(status),
      m_picturesFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)),
      m_messageBoxHandler([](QMessageBox &box) { box.exec(); })
{
}

void ScreenshotExporter::setImagePath(const QString &imagePath, bool fromSettingsFile)
{
    m_imagePath = imagePath;
    m_imagePathFromFile = fromSettingsFile;
}

QDate ScreenshotExporter::today() const
{
    // An invalid m_today stands for the current date, so the date is read at each screenshot;
    // setToday can pin a fixed one.
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void ScreenshotExporter::setMessageBoxHandler(std::function<void(QMessageBox &)> handler)
{
    m_messageBoxHandler = std::move(handler);
}

ScreenshotOutcome ScreenshotExporter::takeScreenshot(const QString &label)
{
    // Out of the picture while capturing, and back whatever happens next.
    m_button->hide();
    // The guard shows the button again on every return, the early failure returns included.
    const auto showButton = qScopeGuard([this] { m_button->show(); });

    // The capture is taken while the button is hidden; its row is inside the PNG frame.
    const QImage capture = captureClientArea(m_window);
    const QString prefix = screenshotPrefix(m_imagePath, m_imagePathFromFile, m_picturesFolder);
    const QString bitmapPath = QDir::toNativeSeparators(bitmapFileName(prefix, label, today()));

    if (const QString reason = writeImageFile(capture, bitmapPath, "BMP"); !reason.isEmpty()) {
        m_status->setText(tr("%1 could not be written").arg(bitmapPath));
        showError(tr("The screenshot could not be written to\n%1\n\n%2").arg(bitmapPath, reason));
        return ScreenshotOutcome::BitmapFailed;
    }
    m_status->setText(bitmapPath + QStringLiteral(" saved"));

    const QString pngPath = pngFileName(bitmapPath);
    // The PNG is made from the capture in memory, not by reading the bitmap back.
    if (const QString reason = writeIndexedPng(capture, pngPath); !reason.isEmpty()) {
        // The bitmap stays: it is the operator's only copy of this screenshot.
        m_status->setText(tr("%1 saved, conversion to PNG failed").arg(bitmapPath));
        showError(tr("The screenshot could not be converted to\n%1\n\n%2\n\nThe bitmap %3 is kept.")
                      .arg(pngPath, reason, bitmapPath));
        return ScreenshotOutcome::ConversionFailed;
    }
    // The PNG is written; a bitmap that cannot be removed only costs disk space.
    QFile::remove(bitmapPath);
    m_status->setText(pngPath + QStringLiteral(" converted and saved"));
    return ScreenshotOutcome::Converted;
}

void ScreenshotExporter::showError(const QString &text)
{
    // The box is parented to the window; whether and how it is shown is left to the handler.
    QMessageBox box(QMessageBox::Information, tr("Error"), text, QMessageBox::Ok, m_window);
    m_messageBoxHandler(box);
}

} // namespace corvessa
