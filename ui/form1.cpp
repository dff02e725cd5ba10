#include "ui/form1.h"

#include "about/corvessa_icon.h"
#include "about/info.h"
#include "decoder/beacon_decoder.h"
#include "decoder/frame_csv.h"
#include "decoder/frame_store.h"
#include "screenshot/screenshot_exporter.h"
#include "settings/settings.h"
#include "ui/audio_dock.h"
#include "ui/channel_panel.h"
#include "ui/history_chart.h"
#include "ui/recording_decoder.h"
#include "gui_common/qt_text.h"
#include "gui_common/twips.h"
#include "gui_common/window_fonts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStringDecoder>
#include <QTextDocument>
#include <string_view>

namespace corvessa {

namespace {

// The colour of the window and its buttons, the same on every desktop: the screenshot
// conversion turns exactly this colour transparent.
const QColor buttonFace(240, 240, 240);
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
    : QMainWindow(parent), m_store(std::make_unique<FrameStore>())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Corvessa (Orlaq)"));
    // A fixed single border: a close box, but neither minimise nor maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, buttonFace);
    palette.setColor(QPalette::Button, buttonFace);
    setPalette(palette);
    setFont(sansSerifFont(9.75, true));
    setAcceptDrops(true);

    createMenus();

    m_client = new QWidget(this);
    m_client->setFixedSize(twips(9945), twips(7845));
    setCentralWidget(m_client);
    const QFont controlFont = sansSerifFont(8.25);

    m_text8 = new QPlainTextEdit(m_client);
    m_text8->setObjectName(QStringLiteral("Text8"));
    m_text8->setGeometry(twipsRect(120, 0, 9735, 1335));
    m_text8->setFont(fixedFont(9));
    m_text8->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text8->setTabChangesFocus(true);
    m_text8->setAccessibleName(tr("Beacon input"));
    setColor(m_text8, QPalette::Base, buttonFace);
    m_text8->viewport()->installEventFilter(this);
    connect(m_text8, &QPlainTextEdit::textChanged, this, &Form1::decodeAndRefresh);

    m_panel = new ChannelPanel(m_client);
    m_panel->setGeometry(twipsRect(120, 1440, 9735, 1335));
    connect(m_panel, &ChannelPanel::channelClicked, this, &Form1::selectChannel);

    m_chart = new HistoryChart(m_client);
    m_chart->setGeometry(twipsRect(120, 2880, 9735, 4455));

    m_command1 = new QPushButton(tr("S"), m_client);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipsRect(120, 7440, 495, 255));
    m_command1->setFont(controlFont);
    m_command1->setAccessibleName(tr("Screenshot"));
    connect(m_command1, &QPushButton::clicked, this, &Form1::screenshotRequested);

    m_text7 = new QLineEdit(m_client);
    m_text7->setObjectName(QStringLiteral("Text7"));
    m_text7->setGeometry(twipsRect(720, 7440, 6495, 255));
    m_text7->setFont(controlFont);
    m_text7->setFrame(false);
    m_text7->setReadOnly(true);
    m_text7->setAccessibleName(tr("Status"));
    setColor(m_text7, QPalette::Base, buttonFace);
    setColor(m_text7, QPalette::Text, statusTextColor);

    m_picture2 = new QLabel(m_client);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(twipsRect(10680, 360, 855, 495));
    m_picture2->setAccessibleName(tr("Screenshot buffer"));
    m_picture2->hide();

    // Start-up: captions first, then the settings decide whether "S" is offered.
    m_panel->setChannelCaptions();
    const Settings settings = loadSettings(programFolder, configFolder);
    m_imagePath = QString::fromStdString(settings.imagePath);
    m_imagePathFromFile = settings.imagePathFromFile;
    m_command1->setHidden(settings.screenshotButton == ScreenshotButton::Hidden);

    setWindowIcon(corvessaIcon());
    m_screenshot = new ScreenshotExporter(this, m_command1, m_text7, this);
    m_screenshot->setImagePath(m_imagePath, m_imagePathFromFile);
    connect(this, &Form1::screenshotRequested, this,
            [this] { m_screenshot->takeScreenshot(label1()->text()); });
    // Without a parent: the program runs on while the Info window is open, even when this
    // window has been closed.
    connect(this, &Form1::infoRequested, this, [this] { showInfo(m_info); });

    // Sound (recordings, listening live) in a dock below: the client area keeps its look.
    m_audio = new AudioDock(m_text8, m_text7, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_audio);
    menuBar()->insertMenu(m_mnuInfo, m_audio->menu());

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1()
{
    delete m_info;
}

Info *Form1::info() const
{
    return m_info;
}

QLabel *Form1::label1() const
{
    return m_panel->label1();
}

void Form1::createMenus()
{
    menuBar()->setFont(sansSerifFont(8.25));

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    QAction *open = file->addAction(tr("&Open…"), this, &Form1::chooseFile);
    open->setObjectName(QStringLiteral("MenuFileOpen"));
    open->setShortcut(QKeySequence::Open);
    QAction *exportCsv = file->addAction(tr("&Export CSV…"), this, &Form1::chooseExportFile);
    exportCsv->setObjectName(QStringLiteral("MenuFileExportCsv"));
    file->addSeparator();
    QAction *exit = file->addAction(tr("E&xit"), this, [] { QCoreApplication::exit(0); });
    exit->setObjectName(QStringLiteral("MenuFileExit"));

    // A menu without items: choosing it acts at once.
    m_mnuInfo = menuBar()->addAction(tr("&Info"));
    m_mnuInfo->setObjectName(QStringLiteral("MnuInfo"));
    connect(m_mnuInfo, &QAction::triggered, this, &Form1::infoRequested);
}

void Form1::decodeAndRefresh()
{
    // The decoder sees the box's lines; its blocks are separated by U+2029 in the raw text,
    // which keeps every character as typed (no-break spaces too). No copy per line.
    const QString text = m_text8->document()->toRawText();
    const QStringView all(text);
    const auto label =
        decodeBeaconText(std::u16string_view(all.utf16(), static_cast<std::size_t>(all.size())),
                         char16_t{QChar::ParagraphSeparator}, *m_store);
    if (label)
        m_panel->setSatelliteLabel(toQString(*label));
    unsetCursor();
    m_panel->showFrame(*m_store, 1);
    // Any edit goes back to channel 1, which plots it.
    selectChannel(1);
}

void Form1::selectChannel(int channel)
{
    m_panel->selectChannel(channel);
    plotChannel(channel);
}

void Form1::plotChannel(int channel)
{
    // The caption comes from the panel as it stands: "Bat Voltage [V]", or "OBC Mode".
    QString title = m_panel->caption(channel);
    while (title.endsWith(QLatin1Char(' ')))
        title.chop(1);
    const QString unit = m_panel->unit(channel);
    if (!unit.isEmpty())
        title += QStringLiteral(" [") + unit + QLatin1Char(']');
    m_chart->setTitle(title);
    m_chart->plotChannel(*m_store, channel, unit);
}

bool Form1::openFile(const QString &path)
{
    if (RecordingDecoder::isRecording(path)) {
        m_audio->openRecording(path);
        return true;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showError(tr("Cannot read %1:\n%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                  QStringLiteral("OpenFileError"));
        return false;
    }
    // UTF-8 unless a byte order mark says otherwise.
    QStringDecoder decode(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    // The box makes a line of every CR LF, LF or CR.
    m_text8->setPlainText(decode(bytes));
    return true;
}

bool Form1::exportCsv(const QString &path)
{
    std::string text(frameCsvHeader());
    text += '\n';
    for (std::int64_t n = 1; n <= m_store->count(); ++n) {
        appendFrameCsvRow(text, n, m_store->frame(n));
        text += '\n';
    }
    // Written to a temporary file that replaces the target only once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        showError(
            tr("Cannot write %1:\n%2").arg(QDir::toNativeSeparators(path), file.errorString()),
            QStringLiteral("ExportCsvError"));
        return false;
    }
    m_text7->setText(
        tr("%1 frames exported to %2").arg(m_store->count()).arg(QDir::toNativeSeparators(path)));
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
    // The capture buffer always covers the whole client area.
    m_picture2->setGeometry(m_client->rect());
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
    if (watched == m_text8->viewport()) {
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
