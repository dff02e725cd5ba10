/*
 * Tests the screenshot export path: a window capture is cropped at a fixed frame corner, reduced
 * to an 8-bit indexed image in which the window grey becomes the one transparent palette entry,
 * and written as a palette PNG, while a failed write must report the system's reason and leave no
 * file. makeCapture supplies the grey, device-pixel captures the crop and write tests share, and
 * matchesSource is the common check of an indexed result against its source.
 */
#include "gui_common/window_grey.h"
#include "screenshot/indexed_png.h"
#include "screenshot/window_capture.h"
#include "tests/screenshot/png_chunks.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Captures are filled with this grey, and every check expects these pixels, and only these, to
// come out transparent.
constexpr QRgb background = corvessa::windowGrey;

// A capture as the window gives it: background colour, device pixels, the window's ratio.
QImage makeCapture(QSize logicalSize, qreal ratio)
{
    // The buffer is in device pixels, so a 663 by 523 window at ratio 2 gives 1326 by 1046;
    // setting the ratio lets a QPainter draw on it in logical coordinates.
    QImage image((QSizeF(logicalSize) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

struct CropCase
{
    const char *what;
    QSize logicalSize;
    qreal ratio;
    QSize expected; // device pixels
};

class CropForPng : public ::testing::TestWithParam<CropCase>
{
};

TEST_P(CropForPng, StartsAtTheFrameCornerAndIsClippedToThePicture)
{
    const CropCase &c = GetParam();
    QImage capture = makeCapture(c.logicalSize, c.ratio);
    {
        // Logical coordinates: the painter applies the ratio.
        QPainter painter(&capture);
        // A blue band over the top 95 logical rows and a blue first column below it surround the
        // red pixel at (1, 95), which must land at the crop's origin.
        painter.fillRect(QRect(0, 0, c.logicalSize.width(), 95), Qt::blue);
        painter.fillRect(QRect(0, 95, 1, c.logicalSize.height()), Qt::blue);
        painter.fillRect(QRect(1, 95, 1, 1), Qt::red);
    }
    const QImage cropped = corvessa::cropForPng(capture);
    // The expected sizes show the crop begins one column and 95 rows in: height 523 - 95 = 428,
    // the 600-wide window keeps 600 - 1 = 599 columns, but the 663-wide one gives 659 rather than
    // 662, so the width is held there; at ratio 2 both double.
    EXPECT_EQ(cropped.size(), c.expected);
    EXPECT_EQ(cropped.pixel(0, 0), qRgb(255, 0, 0));
    // Nothing of the rows above or the column left of the frame.
    EXPECT_EQ(cropped.pixel(0, cropped.height() - 1), background);
    EXPECT_EQ(cropped.pixel(cropped.width() - 1, 0), background);
}

INSTANTIATE_TEST_SUITE_P(Ratios, CropForPng,
                         ::testing::Values(CropCase{"Ratio1", {663, 523}, 1.0, {659, 428}},
                                           CropCase{"Ratio2", {663, 523}, 2.0, {1318, 856}},
                                           CropCase{"NarrowWindow", {600, 523}, 1.0, {599, 428}}),
                         [](const auto &row) { return std::string(row.param.what); });

// An image with the background and exactly `colours - 1` other distinct colours.
QImage imageWithColours(int colours)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(background);
    for (int i = 1; i < colours; ++i)
        image.setPixel(i % 64, i / 64, qRgb(i % 256, (i * 7) % 256, 10 + i / 256));
    return image;
}

// Every background pixel of source is the transparent entry in indexed, every other pixel is
// opaque and within tolerance of its source colour on each channel.
::testing::AssertionResult matchesSource(const QImage &source, const QImage &indexed, int tolerance)
{
    if (indexed.format() != QImage::Format_Indexed8 || indexed.colorCount() > 256)
        return ::testing::AssertionFailure() << "not an image of at most 256 indexed colours";
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb in = source.pixel(x, y);
            const QRgb out = indexed.pixel(x, y);
            // RGB_MASK clears the alpha byte, so a background pixel must become the background's
            // RGB with alpha 0.
            const bool ok = in == background
                                ? out == (background & RGB_MASK)
                                : qAlpha(out) == 255 &&
                                      std::abs(qRed(out) - qRed(in)) <= tolerance &&
                                      std::abs(qGreen(out) - qGreen(in)) <= tolerance &&
                                      std::abs(qBlue(out) - qBlue(in)) <= tolerance;
            if (!ok)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << std::hex << in << " became " << out;
        }
    }
    return ::testing::AssertionSuccess();
}

class ToIndexedImage : public ::testing::TestWithParam<int>
{
};

TEST_P(ToIndexedImage, KeepsColoursExactWhileThePaletteHoldsThem)
{
    const int colours = GetParam();
    const QImage source = imageWithColours(colours);
    // Beyond 256 the colours of this scattered test image may move anywhere; only the
    // transparency must hold.
    EXPECT_TRUE(matchesSource(source, corvessa::toIndexedImage(source), colours <= 256 ? 0 : 255));
}

// 256 is the last count that fits a palette exactly; 257 needs the quantizer.
INSTANTIATE_TEST_SUITE_P(ColourCounts, ToIndexedImage, ::testing::Values(2, 256, 257, 4000),
                         [](const auto &row) { return "Colours" + std::to_string(row.param); });

TEST(ToIndexedImageQuantized, StaysCloseAndKeepsNearBackgroundOpaque)
{
    // A smooth gradient (thousands of colours) above a stripe one step off the background.
    QImage source(300, 60, QImage::Format_RGB32);
    source.fill(background);
    // Red runs 0 to 255 across the 300 columns and green 0 to 234 down the 40 rows, far more
    // colours than a 256-entry palette holds.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            source.setPixel(x, y, qRgb(x * 255 / 299, y * 6, 128));
    // This stripe, one step from the grey, must stay opaque and within 24 of its colour rather
    // than join the transparent entry.
    for (int x = 0; x < 300; ++x)
        source.setPixel(x, 50, qRgb(241, 240, 240));

    EXPECT_TRUE(matchesSource(source, corvessa::toIndexedImage(source), 24));
}

TEST(WriteIndexedPng, WritesAPalettePngWithTheBackgroundTransparent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage capture = makeCapture({663, 523}, 1.0);
    {
        QPainter painter(&capture);
        painter.fillRect(QRect(100, 200, 50, 20), QColor(0, 128, 192));
        QLinearGradient gradient(0, 300, 600, 300);
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(QRect(10, 300, 600, 100), gradient);
    }
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    // An empty string means success; any other text is the reason the write failed.
    ASSERT_EQ(corvessa::writeIndexedPng(capture, path), QString());

    const PngChunks chunks = readPngChunks(path);
    ASSERT_TRUE(chunks.valid);
    // PNG colour type 3 is the palette type; entry alphas come from the tRNS chunk, and entries
    // past its end are opaque, as the PNG standard gives.
    EXPECT_EQ(chunks.colourType, 3);
    EXPECT_GE(chunks.paletteEntries, 2);
    EXPECT_LE(chunks.paletteEntries, 256);
    int transparent = 0;
    for (int i = 0; i < chunks.paletteEntries; ++i) {
        const auto alpha = i < chunks.alpha.size() ? static_cast<uchar>(chunks.alpha.at(i)) : 255;
        const QByteArray rgb = chunks.palette.mid(i * 3, 3);
        if (alpha == 0) {
            ++transparent;
            EXPECT_EQ(rgb, QByteArray("\xf0\xf0\xf0"));
        }
    }
    EXPECT_EQ(transparent, 1);

    const QImage back(path);
    EXPECT_EQ(back.size(), QSize(659, 428));
    // Nothing marks the frame here, yet the crop still drops one column and 95 rows, so the
    // rectangle drawn at (100, 200) reads back at (99, 105).
    EXPECT_EQ(back.pixel(100 - 1, 200 - 95), qRgb(0, 128, 192));
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
}

struct WriteFailure
{
    const char *what;
    const char *relativePath; // below the test folder; absolute when it starts with '/'
    const char *reason;
    bool needsNonRoot;
};

class WriteImageFile : public ::testing::TestWithParam<WriteFailure>
{
protected:
    // Builds what the cases need: a plain file to be used as a folder, and a folder its owner may
    // read and enter but not write.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("plain-file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("read-only")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("read-only")),
                              QFile::ReadOwner | QFile::ExeOwner);
    }
    // Gives the owner write permission back before the QTemporaryDir member is destroyed and
    // removes the tree.
    void TearDown() override
    {
        QFile::setPermissions(m_dir.filePath(QStringLiteral("read-only")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
};

TEST_P(WriteImageFile, ReportsTheSystemsReasonAndLeavesNoFile)
{
    const WriteFailure &c = GetParam();
    // As root the read-only folder takes the file, so only that case is skipped.
    if (c.needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the other cases cover a refused write";
    const QString relative = QString::fromUtf8(c.relativePath);
    const QString path =
        relative.startsWith(QLatin1Char('/')) ? relative : m_dir.filePath(relative);
    const QString reason = corvessa::writeImageFile(makeCapture({40, 30}, 1.0), path, "BMP");
    EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive))
        << reason.toStdString();
    // /dev/full always exists, so device paths skip the no-file check.
    if (!path.startsWith(QStringLiteral("/dev/"))) {
        EXPECT_FALSE(QFile::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriteImageFile,
    ::testing::Values(
        WriteFailure{"MissingFolder", "missing/shot.bmp", "No such file", false},
        WriteFailure{"BelowAFile", "plain-file/sub/shot.bmp", "Not a directory", false},
        WriteFailure{"DiskFull", "/dev/full", "No space left", false},
        WriteFailure{"ReadOnlyFolder", "read-only/shot.bmp", "Permission denied", true}),
    [](const auto &row) { return std::string(row.param.what); });

} // namespace
