#pragma once

#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvessa {

class AudioDock;
class ChannelPanel;
class FrameStore;
class HistoryChart;
class Info;
class ScreenshotExporter;

/// The main window: the beacon input `Text8`, decoded live into the channel panel (`Frame2`)
/// and the history chart (`Frame1`), the screenshot button `Command1`, the status line `Text7`
/// and the hidden capture buffer `Picture2`. It owns the frame store it decodes into.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    /// Reads conf.ini from programFolder, or from configFolder when the program folder has none.
    Form1(const std::filesystem::path &programFolder, const std::filesystem::path &configFolder,
          QWidget *parent = nullptr);
    ~Form1() override;

    /// Puts the text of the file at path into `Text8`, every line ending making a line; a sound
    /// file (known by its content) is decoded in the background and its text copy appended.
    /// When the file cannot be read, a message names it and the reason and the text stays.
    bool openFile(const QString &path);

    /// Writes the decoded frames to path as CSV, as corvessa-decode --csv does. The file is
    /// written whole or not at all; when it cannot be, a message names it and the reason.
    bool exportCsv(const QString &path);

    /// Prefix of screenshot file names, from the settings.
    QString imagePath() const { return m_imagePath; }
    /// True when imagePath() came from a settings file rather than the program-folder default.
    bool imagePathFromFile() const { return m_imagePathFromFile; }

    /// The frames decoded from `Text8`'s current text.
    const FrameStore &frameStore() const { return *m_store; }

    // The window's controls, for the screenshot and Info features that hook in from outside.
    QPlainTextEdit *text8() const { return m_text8; }
    ChannelPanel *channelPanel() const { return m_panel; }
    HistoryChart *historyChart() const { return m_chart; }
    QLabel *label1() const;
    QPushButton *command1() const { return m_command1; }
    QLineEdit *text7() const { return m_text7; }
    QLabel *picture2() const { return m_picture2; }
    QAction *mnuInfo() const { return m_mnuInfo; }
    /// The screenshot behind the "S" button, for tests to set its date and message seams.
    ScreenshotExporter *screenshotExporter() const { return m_screenshot; }
    /// The Info window while it is open, else null.
    Info *info() const;

signals:
    /// The operator pressed the screenshot button "S".
    void screenshotRequested();
    /// The operator chose the Info menu.
    void infoRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void decodeAndRefresh();
    void selectChannel(int channel);
    void plotChannel(int channel);
    void chooseFile();
    void chooseExportFile();
    void showError(const QString &text, const QString &objectName);

    std::unique_ptr<FrameStore> m_store;
    QString m_imagePath;
    bool m_imagePathFromFile = false;
    QWidget *m_client = nullptr;
    QPlainTextEdit *m_text8 = nullptr;
    ChannelPanel *m_panel = nullptr;
    HistoryChart *m_chart = nullptr;
    QPushButton *m_command1 = nullptr;
    QLineEdit *m_text7 = nullptr;
    QLabel *m_picture2 = nullptr;
    QAction *m_mnuInfo = nullptr;
    ScreenshotExporter *m_screenshot = nullptr;
    QPointer<Info> m_info;
    AudioDock *m_audio = nullptr;
};

} // namespace corvessa
