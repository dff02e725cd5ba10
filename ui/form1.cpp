#include "ui/form1.h"

#include "about/corvessa_icon.h"
#include "about/info.h"
#include "decoder/frame_csv.h"
#include "decoder/frame_store.h"
#include "gui_common/atomic_file.h"
#include "gui_common/qt_text.h"
#include "gui_common/twips.h"
#include "gui_common/window_fonts.h"
#include "gui_common/window_grey.h"
#include "screenshot/screenshot_exporter.h"
#include "settings/settings.h"
#include "ui/audio_dock.h"
#include "ui/beacon_input.h"
#include "ui/channel_panel.h"
#include "ui/document_decoder.h"
#include "ui/group_frame_style.h"
#include "ui/history_chart.h"
#include "ui/log_loader.h"
#include "ui/recording_decoder.h"
#include "ui/telemetry_forwarding.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

namespace corvessa {

namespace {

const QColor statusTextColor(128, 128, 128);

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

/// The local file of a drag, or an empty text when it carries none.
QString draggedFile(const QMimeData *mime)
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    return urls.isEmpty() || !urls.front().isLocalFile() ? QString() : urls.front().toLocalFile();
}

} // namespace

Form1::Form1(const std::filesystem::path &programFolder, const std::filesystem::path &configFolder,
             QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Corvessa (Orlaq)"));
    // A fixed single border: a close box, but neither minimise nor maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(windowGrey));
    palette.setColor(QPalette::Button, QColor(windowGrey));
    setPalette(palette);
    setFont(sansSerifFont(9.75, true));
    setWindowIcon(corvessaIcon());
    setAcceptDrops(true);

    createMenus();
    m_clientArea = new QWidget(this);
    m_clientArea->setFixedSize(twips(9945), twips(7845));
    setCentralWidget(m_clientArea);
    createInput();
    createDisplays();
    createStatusRow();

    // Captions first, then the settings decide whether "S" is offered.
    m_channelPanel->setChannelCaptions();
    applySettings(programFolder, configFolder);

    createAudioDock();
    // A drop-down is a window of its own and takes no font from the bar it drops from; the bar
    // makes some (its overflow menu) only when shown, so every menu gets the bar's font.
    QApplication::setFont(menuBar()->font(), "QMenu");

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOnScreen();
}

Form1::~Form1()
{
    delete m_info;
}

void Form1::createMenus()
{
    menuBar()->setFont(sansSerifFont(8.25));

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    // A drop-down is a window of its own and takes no font from the bar it drops from.
    file->setFont(menuBar()->font());
    QAction *open = file->addAction(tr("&Open…"), this, &Form1::chooseFile);
    open->setObjectName(QStringLiteral("MenuFileOpen"));
    open->setShortcut(QKeySequence::Open);
    QAction *exportCsv = file->addAction(tr("&Export CSV…"), this, &Form1::chooseExportFile);
    exportCsv->setObjectName(QStringLiteral("MenuFileExportCsv"));
    file->addSeparator();
    QAction *exit = file->addAction(tr("E&xit"), this, [] { QCoreApplication::exit(0); });
    exit->setObjectName(QStringLiteral("MenuFileExit"));

    // A menu without items: choosing it acts at once. The Info window has no parent, so the
    // program runs on while it is open, even when this window has been closed.
    m_infoAction = menuBar()->addAction(tr("&Info"));
    m_infoAction->setObjectName(QStringLiteral("MnuInfo"));
    connect(m_infoAction, &QAction::triggered, this, [this] { showInfo(m_info); });
}

void Form1::createInput()
{
    m_beaconInput = new BeaconInput(m_clientArea);
    connect(m_beaconInput, &BeaconInput::pasteRefused, this,
            [this](const QString &message) { showError(message, QStringLiteral("PasteRefused")); });
    m_beaconInput->setObjectName(QStringLiteral("Text8"));
    m_beaconInput->setGeometry(twipsRect(120, 0, 9735, 1335));
    m_beaconInput->setFont(fixedFont(9));
    m_beaconInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_beaconInput->setTabChangesFocus(true);
    m_beaconInput->setAccessibleName(tr("Beacon input"));
    setColor(m_beaconInput, QPalette::Base, QColor(windowGrey));
    m_beaconInput->viewport()->installEventFilter(this);
    m_decoder = new DocumentDecoder(m_beaconInput->document(), this);
    connect(m_beaconInput, &QPlainTextEdit::textChanged, this, &Form1::showDecodedFrames);
}

void Form1::createDisplays()
{
    m_channelPanel = new ChannelPanel(m_clientArea);
    m_channelPanel->setGeometry(twipsRect(120, 1440, 9735, 1335));
    connect(m_channelPanel, &ChannelPanel::channelClicked, this, &Form1::selectChannel);

    m_historyChart = new HistoryChart(m_clientArea);
    m_historyChart->setGeometry(twipsRect(120, 2880, 9735, 4455));

    // The groups' interiors are the window grey, as every other background of the window.
    auto *groupStyle = new GroupFrameStyle(style()->name());
    groupStyle->setParent(this);
    m_channelPanel->setStyle(groupStyle);
    m_historyChart->setStyle(groupStyle);
}

void Form1::createStatusRow()
{
    const QFont controlFont = sansSerifFont(8.25);

    m_screenshotButton = new QPushButton(tr("S"), m_clientArea);
    m_screenshotButton->setObjectName(QStringLiteral("Command1"));
    m_screenshotButton->setGeometry(twipsRect(120, 7440, 495, 255));
    m_screenshotButton->setFont(controlFont);
    m_screenshotButton->setAccessibleName(tr("Screenshot"));
    connect(m_screenshotButton, &QPushButton::clicked, this, &Form1::takeScreenshot);

    m_statusLine = new QLineEdit(m_clientArea);
    m_statusLine->setObjectName(QStringLiteral("Text7"));
    m_statusLine->setGeometry(twipsRect(720, 7440, 6495, 255));
    m_statusLine->setFont(controlFont);
    m_statusLine->setFrame(false);
    m_statusLine->setReadOnly(true);
    m_statusLine->setAccessibleName(tr("Status"));
    setColor(m_statusLine, QPalette::Base, QColor(windowGrey));
    setColor(m_statusLine, QPalette::Text, statusTextColor);

    // Beside the status line while a long log loads.
    m_loadProgress = new QProgressBar(m_clientArea);
    m_loadProgress->setObjectName(QStringLiteral("LoadProgress"));
    m_loadProgress->setGeometry(twipsRect(7320, 7440, 1695, 255));
    m_loadProgress->setFont(controlFont);
    m_loadProgress->setRange(0, 100);
    m_loadProgress->setAccessibleName(tr("Loading"));
    m_loadCancel = new QPushButton(tr("Cancel"), m_clientArea);
    m_loadCancel->setObjectName(QStringLiteral("LoadCancel"));
    m_loadCancel->setGeometry(twipsRect(9120, 7440, 735, 255));
    m_loadCancel->setFont(controlFont);
    m_loader = new LogLoader(m_beaconInput, this);
    connect(m_loadCancel, &QPushButton::clicked, m_loader, &LogLoader::cancel);
    connect(m_loader, &LogLoader::progressChanged, this, [this](int percent, const QString &what) {
        showLoading(true);
        m_loadProgress->setValue(percent);
        m_statusLine->setText(what + QStringLiteral("…"));
    });
    connect(m_loader, &LogLoader::failed, this, [this](const QString &reason) {
        showLoading(false);
        m_statusLine->clear();
        showError(reason, QStringLiteral("OpenFileError"));
    });
    connect(m_loader, &LogLoader::cancelled, this, [this](bool boxChanged) {
        showLoading(false);
        m_statusLine->setText(boxChanged
                                  ? tr("Loading cancelled: the box holds the lines loaded so far")
                                  : tr("Loading cancelled"));
        if (boxChanged)
            showDecodedFrames();
    });
    connect(m_loader, &LogLoader::filling, m_decoder, &DocumentDecoder::reserve);
    connect(m_loader, &LogLoader::filling, this, [this] { m_heardLinesInBox = false; });
    connect(m_loader, &LogLoader::finished, this, [this] {
        showLoading(false);
        m_statusLine->setText(tr("%1 loaded").arg(QDir::toNativeSeparators(m_loader->path())));
        showDecodedFrames();
    });
    showLoading(false);

    m_captureBuffer = new QLabel(m_clientArea);
    m_captureBuffer->setObjectName(QStringLiteral("Picture2"));
    m_captureBuffer->setGeometry(twipsRect(10680, 360, 855, 495));
    m_captureBuffer->setAccessibleName(tr("Screenshot buffer"));
    m_captureBuffer->hide();
}

void Form1::createAudioDock()
{
    // Sound (recordings, listening live) in a dock below: the client area keeps its look.
    m_audio = new AudioDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_audio);
    menuBar()->insertMenu(m_infoAction, m_audio->menu());
    connect(m_audio, &AudioDock::linesHeard, this, [this](const QStringList &lines) {
        m_beaconInput->appendLines(lines);
        m_heardLinesInBox = true;
    });
    connect(m_audio, &AudioDock::statusMessage, m_statusLine, &QLineEdit::setText);

    // Forwarding the frames heard, from the Audio menu.
    m_audio->menu()->addSeparator();
    m_audio->menu()->addAction(m_forwarding->action());
    connect(m_forwarding, &TelemetryForwarding::statusMessage, m_statusLine, &QLineEdit::setText);
    connect(m_audio, &AudioDock::beaconHeard, m_forwarding,
            [this](const QString &line, qint64 utcMs) { m_forwarding->heard(line, {utcMs}); });
}

void Form1::applySettings(const std::filesystem::path &programFolder,
                          const std::filesystem::path &configFolder)
{
    const Settings settings = loadSettings(programFolder, configFolder);
    m_screenshotButton->setHidden(settings.screenshotButton == ScreenshotButton::Hidden);
    m_statusLine->setText(QString::fromStdString(settings.problem));
    m_screenshotExporter = new ScreenshotExporter(this, m_screenshotButton, m_statusLine, this);
    m_screenshotExporter->setImagePath(QString::fromStdString(settings.imagePath),
                                       settings.imagePathFromFile);
    m_forwarding = new TelemetryForwarding(settings, userDataFolder(), this);
}

void Form1::centreOnScreen()
{
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form1::takeScreenshot()
{
    // The picture shows the chart of the frames in the panel, even straight after a long log.
    m_historyChart->completePlot();
    m_screenshotExporter->takeScreenshot(m_channelPanel->satelliteLabel());
}

void Form1::showDecodedFrames()
{
    // A file coming into the box in steps is shown once, when it is all in.
    if (m_loader->isLoading())
        return;
    // The decoder has followed the edit already, block by block.
    if (const auto label = m_decoder->label())
        m_channelPanel->setSatelliteLabel(toQString(*label));
    unsetCursor();
    m_channelPanel->showFrame(frameStore(), 1);
    // Any edit goes back to channel 1, which plots it.
    selectChannel(1);
}

const FrameStore &Form1::frameStore() const
{
    return m_decoder->store();
}

void Form1::selectChannel(int channel)
{
    m_channelPanel->selectChannel(channel);
    plotChannel(channel);
}

void Form1::plotChannel(int channel)
{
    // The caption comes from the panel as it stands: "Bat Voltage [V]", or "OBC Mode".
    QString title = m_channelPanel->caption(channel);
    while (title.endsWith(QLatin1Char(' ')))
        title.chop(1);
    const QString unit = m_channelPanel->unit(channel);
    if (!unit.isEmpty())
        title += QStringLiteral(" [") + unit + QLatin1Char(']');
    m_historyChart->setTitle(title);
    m_historyChart->plotChannel(frameStore(), channel, unit);
}

bool Form1::openFile(const QString &path)
{
    if (RecordingDecoder::isRecording(path)) {
        QString note;
        const auto start = recordingStart(path, note);
        m_audio->openRecording(path, start);
        if (!note.isEmpty())
            m_statusLine->setText(note);
        return true;
    }
    if (!mayReplaceText(path))
        return false;
    // The rest of a recording would land inside the log.
    m_audio->cancelRecording();
    return m_loader->start(path);
}

std::optional<UtcTime> Form1::recordingStart(const QString &path, QString &note)
{
    const RecordingStart named = recordingStartFromName(QFile::encodeName(path).toStdString());
    if (named.time)
        return named.time;
    note = QString::fromStdString(named.problem);
    // A time is asked for only where it is of use; otherwise lines keep their place in the file.
    if (!m_forwarding->isOn() && m_historyChart->axis() != HistoryChart::Axis::Utc)
        return std::nullopt;
    bool given = false;
    const QString text =
        QInputDialog::getText(this, tr("Start of the recording"),
                              tr("When did %1 start, in UTC (such as 2017-06-03T09:12:00Z)?\n"
                                 "Leave it empty when you do not know: its frames then have "
                                 "no time and are not forwarded.")
                                  .arg(QFileInfo(path).fileName()),
                              QLineEdit::Normal, QString(), &given)
            .trimmed();
    if (!given || text.isEmpty())
        return std::nullopt;
    std::string problem;
    const auto start = parseStartTime(text.toStdString(), problem);
    if (!start)
        note = tr("The recording has no start time: %1").arg(QString::fromStdString(problem));
    return start;
}

bool Form1::mayReplaceText(const QString &path)
{
    if (!m_heardLinesInBox || m_beaconInput->document()->isEmpty() || !QFileInfo(path).isFile())
        return true;
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         tr("The box holds lines heard or decoded from sound, which are kept "
                            "nowhere else. Replace them with %1?")
                             .arg(QDir::toNativeSeparators(path)),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("ReplaceHeardLines"));
    if (m_audio->isDecodingRecording())
        question.setInformativeText(tr("The recording being decoded stops."));
    QPushButton *replace = question.addButton(tr("Replace"), QMessageBox::AcceptRole);
    question.setDefaultButton(question.addButton(QMessageBox::Cancel));
    question.exec();
    return question.clickedButton() == replace;
}

void Form1::showLoading(bool loading)
{
    m_loadProgress->setVisible(loading);
    m_loadCancel->setVisible(loading);
}

bool Form1::exportCsv(const QString &path)
{
    std::string text;
    appendFrameCsv(text, CsvHeader::With, 1, frameStore().frames());
    // Written to a temporary file that replaces the target only once complete.
    if (const QString reason = writeFileAtomically(path, text); !reason.isEmpty()) {
        showError(tr("Cannot write %1:\n%2").arg(QDir::toNativeSeparators(path), reason),
                  QStringLiteral("ExportCsvError"));
        return false;
    }
    m_statusLine->setText(tr("%1 frames exported to %2")
                              .arg(frameStore().count())
                              .arg(QDir::toNativeSeparators(path)));
    return true;
}

void Form1::chooseExportFile()
{
    // The dialog asks before an existing file is replaced.
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export CSV"), QStringLiteral("frames.csv"),
                                     tr("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        exportCsv(path);
}

void Form1::showError(const QString &text, const QString &objectName)
{
    // Window-modal but not blocking: the operator's work stays as it was.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Form1::chooseFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open beacon log"), QString(),
                                     tr("Beacon logs and recordings (*.log *.txt *.wav *.flac "
                                        "*.ogg *.oga *.mp3);;All files (*)"));
    if (!path.isEmpty())
        openFile(path);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Picture2 stays laid over the whole client area, hidden and never drawn into.
    m_captureBuffer->setGeometry(m_clientArea->rect());
}

void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!draggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QString path = draggedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openFile(path);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // A file dropped on the input box opens it rather than pasting its name.
    if (watched == m_beaconInput->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (draggedFile(drop->mimeData()).isEmpty())
                break;
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace corvessa
