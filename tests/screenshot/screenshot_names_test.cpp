#include "screenshot/screenshot_names.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char *what;
    const char *label;
    QDate date;
    const char *expected; // after the prefix "/shots/"
};

class BitmapFileName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(BitmapFileName, TakesSixLabelCharactersAndThePaddedDate)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(
        corvessa::bitmapFileName(QStringLiteral("/shots/"), QString::fromUtf8(c.label), c.date),
        QStringLiteral("/shots/") + QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, BitmapFileName,
    ::testing::Values(
        NameCase{"NoneIdentified", "", QDate(2017, 6, 3), "_03062017.bmp"},
        NameCase{"BeEagleSat", "BeEagleSAT (ON01TR)", QDate(2017, 6, 3), "BeEagl_03062017.bmp"},
        NameCase{"Davurava", "DAVURAVA (ON02TR)", QDate(2017, 6, 3), "DAVURA_03062017.bmp"},
        NameCase{"ShortLabel", "ABC", QDate(2017, 6, 3), "ABC_03062017.bmp"},
        NameCase{"LateInYear", "DAVURAVA (ON02TR)", QDate(2024, 12, 31), "DAVURA_31122024.bmp"}),
    [](const auto &row) { return std::string(row.param.what); });

TEST(PngFileName, ChangesOnlyTheExtension)
{
    // Folders or labels that contain "bmp" stay as they are: the PNG lands beside the bitmap.
    const std::pair<QString, QString> cases[] = {
        {"/SHOTS/BMP/BeEagl_03062017.bmp", "/SHOTS/BMP/BeEagl_03062017.png"},
        {"/home/op/bmp/bmp_03062017.bmp", "/home/op/bmp/bmp_03062017.png"},
        {"/shots/_03062017.bmp", "/shots/_03062017.png"},
    };
    for (const auto &[bitmap, png] : cases)
        EXPECT_EQ(corvessa::pngFileName(bitmap), png) << bitmap.toStdString();
}

// Folders of every kind the prefix can meet, made on disk.
class ScreenshotPrefix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(path("plain-file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ScreenshotPrefix, DefaultFolderIsKeptWhileWritable)
{
    const QString programFolder = m_dir.path() + QLatin1Char('/');
    EXPECT_EQ(corvessa::screenshotPrefix(programFolder, false, path("Pictures")), programFolder);
    EXPECT_FALSE(QDir(path("Pictures")).exists());
}

TEST_F(ScreenshotPrefix, UnwritableDefaultFolderGivesWayToPictures)
{
    // A folder below a regular file cannot be written, not even by root.
    const QString programFolder = path("plain-file/bin/");
    EXPECT_EQ(corvessa::screenshotPrefix(programFolder, false, path("Pictures")),
              path("Pictures") + QLatin1Char('/'));
    EXPECT_TRUE(QDir(path("Pictures")).exists());
}

TEST_F(ScreenshotPrefix, PathFromSettingsFileIsNeverReplaced)
{
    // The operator chose it: a failure to write there must be reported, not rerouted.
    const QString chosen = path("plain-file/bin/");
    EXPECT_EQ(corvessa::screenshotPrefix(chosen, true, path("Pictures")), chosen);
}

TEST_F(ScreenshotPrefix, WritableFolderIsProbedNotGuessed)
{
    EXPECT_TRUE(corvessa::isWritableFolder(m_dir.path()));
    EXPECT_FALSE(corvessa::isWritableFolder(path("missing")));
    EXPECT_FALSE(corvessa::isWritableFolder(path("plain-file")));
    // The probe leaves nothing behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("plain-file")});
}

} // namespace
