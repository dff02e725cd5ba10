#pragma once

#include "decoder/utc_time.h"

#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace corvessa {

class AudioDock;
class BeaconInput;
class ChannelPanel;
class DocumentDecoder;
class FrameStore;
class HistoryChart;
class Info;
class LogLoader;
class ScreenshotExporter;
class TelemetryForwarding;

/// The main window: the beacon input `Text8`, decoded live into the channel panel (`Frame2`)
/// and the history chart (`Frame1`), the screenshot button `Command1` and the status line
/// `Text7`. `Picture2` is a hidden label kept under the capture buffer's name; the screenshot
/// renders the window itself and never draws into it. Tests and screen readers find the
/// controls by these object names. The window owns the decoder and the frames it decodes.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    /// Reads conf.ini from programFolder, or from configFolder when the program folder has none.
    Form1(const std::filesystem::path &programFolder, const std::filesystem::path &configFolder,
          QWidget *parent = nullptr);
    ~Form1() override;

    /// Puts the text of the file at path into `Text8`, every line ending making a line. A long
    /// file loads in steps, with progress and Cancel beside the status line; it is decoded once
    /// it is all in. A sound file (known by its content) is decoded in the background instead
    /// and its text copy appended. A recording still decoding stops first. Before a log replaces
    /// lines heard live or decoded from a recording, which exist nowhere else, the window asks.
    /// When the file cannot be loaded (no regular file, unreadable, a line no beacon log has), a
    /// message names it and the reason, and the text stays. False when the load failed already
    /// or the operator kept the text; true when it is done or under way. A recording's start
    /// comes from its SatNOGS name, or is asked for when forwarding or the chart along UTC
    /// would use it.
    bool openFile(const QString &path);
    /// Forwarding frames heard to a SiDS server (Audio > Forward frames), owned by the window.
    TelemetryForwarding *forwarding() const { return m_forwarding; }
    /// What loads files into `Text8`, for tests to answer its question on huge files.
    LogLoader *logLoader() const { return m_loader; }

    /// Writes the decoded frames to path as CSV, as corvessa-decode --csv does. The file is
    /// written whole or not at all; when it cannot be, a message names it and the reason.
    bool exportCsv(const QString &path);

    /// The frames decoded from `Text8`'s current text, owned by the window.
    const FrameStore &frameStore() const;

    /// The screenshot behind the "S" button, owned by the window; tests set its date and
    /// message seams through it.
    ScreenshotExporter *screenshotExporter() const { return m_screenshotExporter; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createInput();
    void createDisplays();
    void createStatusRow();
    void applySettings(const std::filesystem::path &programFolder,
                       const std::filesystem::path &configFolder);
    void centreOnScreen();

    void showDecodedFrames();
    void selectChannel(int channel);
    void plotChannel(int channel);
    void takeScreenshot();
    void chooseFile();
    void chooseExportFile();
    void showError(const QString &text, const QString &objectName);
    void showLoading(bool loading);
    /// The UTC start of the recording at path: from its name, or as the person gives it.
    std::optional<UtcTime> recordingStart(const QString &path, QString &note);
    void createAudioDock();
    bool mayReplaceText(const QString &path);

    QWidget *m_clientArea = nullptr;
    BeaconInput *m_beaconInput = nullptr;
    DocumentDecoder *m_decoder = nullptr;
    ChannelPanel *m_channelPanel = nullptr;
    HistoryChart *m_historyChart = nullptr;
    QPushButton *m_screenshotButton = nullptr;
    QLineEdit *m_statusLine = nullptr;
    QLabel *m_captureBuffer = nullptr;
    QAction *m_infoAction = nullptr;
    ScreenshotExporter *m_screenshotExporter = nullptr;
    QPointer<Info> m_info;
    LogLoader *m_loader = nullptr;
    QProgressBar *m_loadProgress = nullptr;
    QPushButton *m_loadCancel = nullptr;
    AudioDock *m_audio = nullptr;
    TelemetryForwarding *m_forwarding = nullptr;
    // The box holds lines heard or decoded from sound since a log last replaced its text.
    bool m_heardLinesInBox = false;
};

} // namespace corvessa
