#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace corvessa {

/// How a screenshot ended.
enum class ScreenshotOutcome
{
    Converted,
    BitmapFailed,
    ConversionFailed
};

/// The "S" button's work: captures the main window below its menu bar, saves it as a Windows
/// bitmap, turns that into an indexed PNG with a transparent background and reports each step
/// in the status line. Failures are shown in a message box; the button always comes back.
class ScreenshotExporter : public QObject
{
    Q_OBJECT

public:
    /// window is captured, button hidden while it is, status receives the texts. None is owned.
    ScreenshotExporter(QWidget *window, QAbstractButton *button, QLineEdit *status,
                       QObject *parent = nullptr);

    /// The file-name prefix from the settings; fromSettingsFile is false for the program-folder
    /// default, which falls back to the pictures folder when it cannot be written.
    void setImagePath(const QString &imagePath, bool fromSettingsFile);
    QString imagePath() const { return m_imagePath; }

    /// Folder used instead of an unwritable program folder; defaults to the user's pictures.
    void setPicturesFolder(const QString &folder) { m_picturesFolder = folder; }
    QString picturesFolder() const { return m_picturesFolder; }

    /// Date put in the file names; an invalid date (the default) means today.
    void setToday(const QDate &date) { m_today = date; }
    QDate today() const;

    /// Shows a message box prepared by the exporter; defaults to exec(). Tests read it instead.
    void setMessageBoxHandler(std::function<void(QMessageBox &)> handler);

    /// Takes one screenshot; label is the satellite label, of which the name takes six characters.
    ScreenshotOutcome takeScreenshot(const QString &label);

private:
    void showError(const QString &text);

    QWidget *m_window;
    QAbstractButton *m_button;
    QLineEdit *m_status;
    QString m_imagePath;
    bool m_imagePathFromFile = false;
    QString m_picturesFolder;
    QDate m_today;
    std::function<void(QMessageBox &)> m_messageBoxHandler;
};

} // namespace corvessa
