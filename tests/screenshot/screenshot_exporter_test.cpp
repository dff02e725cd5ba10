#include "screenshot/screenshot_exporter.h"
#include "screenshot/screenshot_names.h"
#include "screenshot/window_capture.h"
#include "tests/screenshot/png_chunks.h"
#include "tests/support/small_file_system.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using corvessa::ScreenshotOutcome;

// Used by most tests; its first six characters, "BeEagl", become the stem of every expected file
// name.
const QString beEagle = QStringLiteral("BeEagleSAT (ON01TR)");
// Set on the exporter as "today", so expected names end in 03062017 whatever the real date.
const QDate shotDay(2017, 6, 3);

// One message box as the fixture's handler saw it, kept for later checks.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// A window shaped like the main one: a menu bar over a 663 x 523 client area in the background
// colour, with a chart-like picture, the "S" button and the status line where the real ones are.
class StandInWindow : public QWidget
{
public:
    StandInWindow()
    {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(240, 240, 240));
        setPalette(palette);
        setAutoFillBackground(true);

        auto *menuBar = new QMenuBar(this);
        menuBar->addMenu(QStringLiteral("File"));
        menuBar->addMenu(QStringLiteral("Info"));
        // The menu height depends on the style, so every client widget is placed relative to it
        // rather than at fixed window coordinates.
        const int top = menuBar->sizeHint().height();
        menuBar->setGeometry(0, 0, 663, top);

        // Smooth shading gives far more than 256 colours, as a chart with text does.
        QImage chart(633, 273, QImage::Format_RGB32);
        QPainter painter(&chart);
        QLinearGradient gradient(0, 0, 633, 273);
        gradient.setColorAt(0, QColor(0, 128, 192));
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(chart.rect(), gradient);
        // A solid red 40 x 20 block in the chart's top-left corner; the PNG test samples its
        // middle to check that an opaque colour survives the palette.
        painter.fillRect(QRect(0, 0, 40, 20), QColor(200, 0, 0));
        painter.end();
        auto *chartLabel = new QLabel(this);
        chartLabel->setPixmap(QPixmap::fromImage(chart));
        chartLabel->setGeometry(16, top + 208, 633, 273);

        button = new QPushButton(QStringLiteral("S"), this);
        // The button and the status line share one row, 496 pixels into the client area.
        button->setGeometry(8, top + 496, 33, 17);
        status = new QLineEdit(this);
        status->setGeometry(48, top + 496, 433, 17);

        // A fixed size keeps the captured area, and so the PNG's dimensions, the same on every
        // run.
        setFixedSize(663, top + 523);
    }

    // Public so the fixture can hand them to the exporter and tests can inspect them.
    QPushButton *button = nullptr;
    QLineEdit *status = nullptr;
};

class ScreenshotExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An empty regular file, so tests can name folders below it, which can never be created or
        // written, not even by root.
        QFile file(m_dir.filePath(QStringLiteral("plain-file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));

        m_window.show();
        m_exporter = std::make_unique<corvessa::ScreenshotExporter>(&m_window, m_window.button,
                                                                    m_window.status);
        m_exporter->setToday(shotDay);
        // The true flag marks the path as chosen in settings; as the failure cases show, a write
        // failure there is reported rather than rerouted to Pictures.
        m_exporter->setImagePath(folder(), true);
        m_exporter->setPicturesFolder(m_dir.filePath(QStringLiteral("Pictures")));
        m_exporter->setMessageBoxHandler([this](QMessageBox &box) {
            m_boxes.push_back({box.windowTitle(), box.text(), box.icon()});
            // The button stays hidden while the operator reads the message.
            EXPECT_FALSE(m_window.button->isVisible());
        });
    }

    // Returns the test folder, or a subfolder of it, with a trailing slash, since the exporter's
    // image path is a prefix; for example folder("Pictures") gives "<temp>/Pictures/" and folder()
    // gives "<temp>/".
    QString folder(const QString &sub = QString()) const
    {
        return m_dir.path() + QLatin1Char('/') + (sub.isEmpty() ? sub : sub + QLatin1Char('/'));
    }
    // The window's device pixel ratio; PNG sizes and sample points are scaled by it.
    qreal ratio() const { return m_window.devicePixelRatio(); }

    QTemporaryDir m_dir;
    StandInWindow m_window;
    // Declared after the window, so it is destroyed before the widgets it holds pointers to.
    std::unique_ptr<corvessa::ScreenshotExporter> m_exporter;
    std::vector<ShownBox> m_boxes;
};

// Guards the other tests: when run with QT_SCALE_FACTOR set, the window must really use that
// ratio, so the scaled size checks are exercised.
TEST_F(ScreenshotExporterTest, RunsAtTheRatioTheTestAsksFor)
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    EXPECT_DOUBLE_EQ(ratio(), factor.isEmpty() ? 1.0 : factor.toDouble());
}

TEST_F(ScreenshotExporterTest, WritesATransparentIndexedPngAndRemovesTheBitmap)
{
    const QString bitmap = folder() + QStringLiteral("BeEagl_03062017.bmp");
    const QString png = folder() + QStringLiteral("BeEagl_03062017.png");

    EXPECT_EQ(m_exporter->takeScreenshot(beEagle), ScreenshotOutcome::Converted);

    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_window.button->isVisible());
    EXPECT_EQ(m_window.status->text(), png + QStringLiteral(" converted and saved"));
    EXPECT_FALSE(QFile::exists(bitmap));

    const PngChunks chunks = readPngChunks(png);
    ASSERT_TRUE(chunks.valid);
    // Colour type 3 is an indexed PNG, and a zero in tRNS means at least one palette entry is
    // fully transparent.
    EXPECT_EQ(chunks.colourType, 3);
    EXPECT_LE(chunks.paletteEntries, 256);
    EXPECT_TRUE(chunks.alpha.contains('\0'));

    const QImage back(png);
    // The crop is 659 x 428 logical pixels; at ratio 2 the file must be 1318 x 856.
    EXPECT_EQ(back.size(), (QSizeF(659, 428) * ratio()).toSize());
    // Maps a logical position in the crop to a pixel of the file, rounding after scaling.
    const auto at = [&](int x, int y) {
        return back.pixel(qRound(x * ratio()), qRound(y * ratio()));
    };
    // Client-area coordinates minus the crop corner (1, 95).
    EXPECT_EQ(qAlpha(at(300, 10)), 0) << "background";
    // Crop point (10, 403) is client point (11, 498), inside the button at 8..41 x 496..513; the
    // button is hidden during the capture, so only transparent background remains there.
    EXPECT_EQ(qAlpha(at(10, 403)), 0) << "where the hidden button is";
    // The chart starts at client (16, 208), so the middle of the red block is client (35, 218),
    // i.e. crop point (35, 123).
    const QRgb red = at(16 + 20 - 1, 208 + 10 - 95);
    EXPECT_GT(qRed(red), 180);
    EXPECT_LT(qGreen(red), 30);
    EXPECT_EQ(qAlpha(red), 255);
}

TEST_F(ScreenshotExporterTest, SecondShotOnTheSameDayReplacesTheFirst)
{
    const QString png = folder() + QStringLiteral("DAVURA_03062017.png");
    QFile old(png);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 100000 bytes standing in for an earlier shot of the same day; the shots must overwrite it.
    old.write(QByteArray(100000, 'x'));
    old.close();

    EXPECT_EQ(m_exporter->takeScreenshot(QStringLiteral("DAVURAVA (ON02TR)")),
              ScreenshotOutcome::Converted);
    EXPECT_EQ(m_exporter->takeScreenshot(QStringLiteral("DAVURAVA (ON02TR)")),
              ScreenshotOutcome::Converted);
    EXPECT_TRUE(readPngChunks(png).valid);
    // Only the PNG may remain: no bitmap and no temporary file beside it.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("DAVURA_*")}),
              QStringList{QStringLiteral("DAVURA_03062017.png")});
}

TEST_F(ScreenshotExporterTest, UnwritableProgramFolderSendsShotsToPictures)
{
    // A folder below a regular file cannot be written, and the false flag allows the fallback to
    // Pictures.
    m_exporter->setImagePath(folder(QStringLiteral("plain-file/bin")), false);

    // An empty label gives a name that starts straight with the underscore.
    EXPECT_EQ(m_exporter->takeScreenshot(QString()), ScreenshotOutcome::Converted);

    const QString png = folder(QStringLiteral("Pictures")) + QStringLiteral("_03062017.png");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_EQ(m_window.status->text(), png + QStringLiteral(" converted and saved"));
}

struct FailureCase
{
    const char *what;
    const char *imagePath; // folder below the test folder
    const char *reason;    // part of the system's reason, shown in the box
    ScreenshotOutcome outcome;
    // Root ignores permission bits, so a read-only folder does not refuse root's writes.
    bool needsNonRoot;
};

class ScreenshotFailure : public ScreenshotExporterTest,
                          public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ScreenshotFailure, ShowsTheErrorAndBringsTheButtonBack)
{
    const FailureCase &c = GetParam();
    if (c.needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; BelowAFile covers a refused write";

    const QString imagePath = folder(QString::fromUtf8(c.imagePath));
    const QString bitmap = imagePath + QStringLiteral("BeEagl_03062017.bmp");
    const QString png = imagePath + QStringLiteral("BeEagl_03062017.png");
    QDir(m_dir.path()).mkpath(QStringLiteral("read-only"));
    // Owner may read and enter but not write; the folder is made for every case but used only by
    // ReadOnlyFolder.
    QFile::setPermissions(folder(QStringLiteral("read-only")), QFile::ReadOwner | QFile::ExeOwner);
    // A folder in the PNG's place: the bitmap can be written, the PNG cannot.
    QDir(m_dir.path()).mkpath(QStringLiteral("png-blocked/BeEagl_03062017.png"));
    // Set after the folders exist, since the exporter is pointed at one of them.
    m_exporter->setImagePath(imagePath, true);

    const ScreenshotOutcome outcome = m_exporter->takeScreenshot(beEagle);
    // Write access is given back at once, before any ASSERT below can end the test, so the folder
    // stays removable.
    QFile::setPermissions(folder(QStringLiteral("read-only")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_TRUE(m_window.button->isVisible());
    ASSERT_EQ(m_boxes.size(), 1U);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Error"));
    // The title reads "Error", yet the icon is Information.
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(m_boxes[0].text.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive))
        << m_boxes[0].text.toStdString();

    const QString status = m_window.status->text();
    EXPECT_FALSE(status.contains(QStringLiteral("converted and saved")));
    // A failed bitmap leaves nothing on disk and its path in the box; a failed conversion names
    // the PNG, reports "failed" and keeps the bitmap.
    if (c.outcome == ScreenshotOutcome::BitmapFailed) {
        EXPECT_TRUE(m_boxes[0].text.contains(bitmap));
        EXPECT_FALSE(status.endsWith(QStringLiteral(" saved"))) << status.toStdString();
        EXPECT_FALSE(QFile::exists(bitmap));
    } else {
        EXPECT_TRUE(m_boxes[0].text.contains(png));
        EXPECT_TRUE(status.contains(QStringLiteral("failed"))) << status.toStdString();
        EXPECT_TRUE(QFile::exists(bitmap)) << "the bitmap is kept when the PNG fails";
    }
}

// Each case is named by its what field, so the test names read
// Paths/ScreenshotFailure.MissingFolder and so on.
INSTANTIATE_TEST_SUITE_P(
    Paths, ScreenshotFailure,
    ::testing::Values(FailureCase{"MissingFolder", "missing", "No such file",
                                  ScreenshotOutcome::BitmapFailed, false},
                      FailureCase{"BelowAFile", "plain-file/sub", "Not a directory",
                                  ScreenshotOutcome::BitmapFailed, false},
                      FailureCase{"ReadOnlyFolder", "read-only", "Permission denied",
                                  ScreenshotOutcome::BitmapFailed, true},
                      FailureCase{"PngBlocked", "png-blocked", "directory",
                                  ScreenshotOutcome::ConversionFailed, false}),
    [](const auto &row) { return std::string(row.param.what); });

struct FullDiskCase
{
    const char *what;
    bool roomForTheBitmap; // else nothing is free
    ScreenshotOutcome outcome;
};

class ScreenshotOnAFullDisk : public ScreenshotExporterTest,
                              public ::testing::WithParamInterface<FullDiskCase>
{
};

// A second shot on the same day when the disk fills up: whichever step fails, the first
// picture stays whole and no half-written file is left beside it.
TEST_P(ScreenshotOnAFullDisk, KeepsTheEarlierPictureWhole)
{
    const FullDiskCase &c = GetParam();
    // A 32 MiB file system that can be filled on purpose; without the means to mount it the test
    // is skipped.
    corvessa::test::SmallFileSystem disk(32 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    m_exporter->setImagePath(disk.path() + QLatin1Char('/'), true);
    const QString bitmap = disk.filePath(QStringLiteral("BeEagl_03062017.bmp"));
    const QString png = disk.filePath(QStringLiteral("BeEagl_03062017.png"));

    // The first shot of the day must succeed; its bytes are kept to prove the failing second shot
    // does not touch them.
    ASSERT_EQ(m_exporter->takeScreenshot(beEagle), ScreenshotOutcome::Converted);
    QFile first(png);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();

    // The bitmap the exporter writes, to leave just room for it.
    QByteArray bitmapBytes;
    QBuffer buffer(&bitmapBytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the same capture as BMP in memory, only to learn how many bytes the exporter's
    // bitmap will need.
    ASSERT_TRUE(QImageWriter(&buffer, "BMP").write(corvessa::captureClientArea(&m_window)));
    const qint64 block = 4096;
    ASSERT_TRUE(
        disk.leaveFree(c.roomForTheBitmap ? (bitmapBytes.size() + block - 1) / block * block : 0));

    EXPECT_EQ(m_exporter->takeScreenshot(beEagle), c.outcome);

    ASSERT_EQ(m_boxes.size(), 1U);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("No space left on device")))
        << m_boxes[0].text.toStdString();
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstBytes);
    EXPECT_TRUE(readPngChunks(png).valid);
    // The filler file that takes up the space is expected too; hidden files are listed, so a
    // leftover temporary file would show.
    QStringList expected{QStringLiteral("BeEagl_03062017.png"),
                         corvessa::test::SmallFileSystem::fillerName()};
    if (c.outcome == ScreenshotOutcome::ConversionFailed)
        expected << QStringLiteral("BeEagl_03062017.bmp");
    expected.sort();
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    if (c.outcome == ScreenshotOutcome::ConversionFailed) {
        // When only the conversion fails, the kept bitmap must be complete, not cut short by the
        // full disk.
        EXPECT_EQ(QFileInfo(bitmap).size(), bitmapBytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ScreenshotOnAFullDisk,
    ::testing::Values(FullDiskCase{"BitmapFails", false, ScreenshotOutcome::BitmapFailed},
                      FullDiskCase{"PngFails", true, ScreenshotOutcome::ConversionFailed}),
    [](const auto &row) { return std::string(row.param.what); });

} // namespace
