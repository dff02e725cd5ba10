/*
 * Checks loadSettings, which reads conf.ini from the program folder or, when that folder has none,
 * from the config folder. It yields the image path, whether that path came from the file, the
 * screenshot button state, and a problem message. Each test writes its files under a fresh
 * temporary folder that is removed afterwards. userConfigFolder is checked against HOME and
 * XDG_CONFIG_HOME.
 */
#include "settings/settings.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace corvessa {
namespace {

namespace fs = std::filesystem;

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern
        // must be a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "corvessa-settings-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    // Removes the folder and every written file when the test ends; copying is deleted so only one
    // object does the removal.
    ~TempFolder() { fs::remove_all(m_path); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return m_path; }
    void write(const fs::path &name, std::string_view content) const
    {
        fs::create_directories((m_path / name).parent_path());
        // Binary mode keeps CR, NUL and other bytes exactly as the cases give them; the temporary
        // stream closes at the end of the statement, before loadSettings reads.
        std::ofstream(m_path / name, std::ios::binary) << content;
    }

private:
    fs::path m_path;
};

struct FileCase
{
    const char *name;
    std::string content;
    std::string imagePath; // "" means the default
    ScreenshotButton button;
};

class SettingsFileTest : public testing::TestWithParam<FileCase>
{
};

TEST_P(SettingsFileTest, Reads)
{
    const TempFolder folder;
    const auto program = folder.path() / "bin";
    folder.write("bin/conf.ini", GetParam().content);
    // The config folder is never created here, so only bin/conf.ini can supply values.
    const Settings settings = loadSettings(program, folder.path() / "config");
    const auto &expectedPath = GetParam().imagePath;
    // The default image path is the program folder with a trailing slash.
    EXPECT_EQ(settings.imagePath, expectedPath.empty() ? program.string() + "/" : expectedPath);
    EXPECT_EQ(settings.imagePathFromFile, !expectedPath.empty());
    EXPECT_EQ(settings.screenshotButton, GetParam().button);
}

// Rows expect keys to match in any case. "yes" in any case shows the button, while "Y" or an empty
// value hides it. Spaces and tabs around key and value are trimmed, but inner spaces and case are
// kept, and the split is at the first '='. A later line overrides an earlier one, and no slash is
// appended. '#' lines, unknown keys and lines without '=' are ignored, and CR LF and lone CR both
// end lines. A leading byte order mark, binary bytes and a 200000-character line are skipped
// without losing the next good line.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileTest,
    testing::Values(
        FileCase{"Empty", "", "", ScreenshotButton::NotSet},
        FileCase{"YesShows", "screenshot = yes\n", "", ScreenshotButton::Shown},
        FileCase{"YShows_Not", "SCREENSHOT=Y\n", "", ScreenshotButton::Hidden},
        FileCase{"EmptyValueHides", "SCREENSHOT=\n", "", ScreenshotButton::Hidden},
        FileCase{"PathKeepsItsCase", "image_path = /home/Op/Sat Pics/ \n", "/home/Op/Sat Pics/",
                 ScreenshotButton::NotSet},
        FileCase{"FirstEqualsSplits", "IMAGE_PATH=a=b", "a=b", ScreenshotButton::NotSet},
        FileCase{"LaterLineWins",
                 "IMAGE_PATH=/one/\nSCREENSHOT=NO\nIMAGE_PATH=/two/\nscreenshot=Yes", "/two/",
                 ScreenshotButton::Shown},
        FileCase{"NothingIsAppended", "IMAGE_PATH=/pics/shot", "/pics/shot",
                 ScreenshotButton::NotSet},
        FileCase{"Comments", "#IMAGE_PATH=/x/\n # word\n#SCREENSHOT=NO\n", "",
                 ScreenshotButton::NotSet},
        FileCase{"UnknownKeysAndLinesWithoutEquals", "COLOUR=red\nSCREENSHOT\nIMAGE_PATH\n", "",
                 ScreenshotButton::NotSet},
        FileCase{"CrLfAndLoneCr", "SCREENSHOT=NO\r\nIMAGE_PATH=/a/\rIMAGE_PATH=/b/\r\n", "/b/",
                 ScreenshotButton::Hidden},
        FileCase{"ByteOrderMark", "\xEF\xBB\xBFSCREENSHOT=NO\n", "", ScreenshotButton::Hidden},
        FileCase{"TabsAroundKeyAndValue", "\tSCREENSHOT\t=\tno\t\n", "", ScreenshotButton::Hidden},
        FileCase{"BinaryAroundAGoodLine",
                 std::string("\x7F"
                             "ELF\0\x01\xFF\xFE=\0\n",
                             11) +
                     "SCREENSHOT=NO\n" + std::string("\0\0\0", 3),
                 "", ScreenshotButton::Hidden},
        FileCase{"OverlongLineIsSkipped",
                 "IMAGE_PATH=/" + std::string(200000, 'x') + "\nSCREENSHOT=NO\n", "",
                 ScreenshotButton::Hidden}),
    [](const testing::TestParamInfo<FileCase> &row) { return std::string(row.param.name); });

TEST(SettingsTest, NoFileGivesTheDefaults)
{
    const TempFolder folder;
    // The "none" folder does not exist and the temporary folder holds no conf.ini.
    const Settings settings = loadSettings(folder.path(), folder.path() / "none");
    EXPECT_EQ(settings.imagePath, folder.path().string() + "/");
    EXPECT_FALSE(settings.imagePathFromFile);
    EXPECT_EQ(settings.screenshotButton, ScreenshotButton::NotSet);
}

TEST(SettingsTest, ConfigFolderIsReadOnlyWhenTheProgramFolderHasNone)
{
    const TempFolder folder;
    folder.write("config/conf.ini", "SCREENSHOT=NO\n");
    EXPECT_EQ(loadSettings(folder.path() / "bin", folder.path() / "config").screenshotButton,
              ScreenshotButton::Hidden);

    // Once bin/conf.ini exists it alone is read, so the config folder's SCREENSHOT=NO no longer
    // applies.
    folder.write("bin/conf.ini", "IMAGE_PATH=/p/\n");
    const Settings settings = loadSettings(folder.path() / "bin", folder.path() / "config");
    EXPECT_EQ(settings.imagePath, "/p/");
    EXPECT_EQ(settings.screenshotButton, ScreenshotButton::NotSet);
}

TEST(SettingsTest, SpecialFilesGiveTheDefaultsWithoutBlocking)
{
    const TempFolder folder;
    // A FIFO would block an open for reading until a writer comes; a folder cannot be read.
    ASSERT_EQ(::mkfifo((folder.path() / "conf.ini").c_str(), 0600), 0);
    fs::create_directories(folder.path() / "config" / "conf.ini");
    // Both candidates are special files; the test expects the defaults and must return rather than
    // wait on the FIFO.
    const Settings settings = loadSettings(folder.path(), folder.path() / "config");
    EXPECT_EQ(settings.imagePath, folder.path().string() + "/");
    EXPECT_EQ(settings.screenshotButton, ScreenshotButton::NotSet);
}

TEST(SettingsTest, ImagePathWithANulByteIsRefusedAndSaidSo)
{
    using namespace std::string_literals;
    const struct
    {
        std::string content;
        std::string imagePath; // "" means the default
    } cases[] = {
        {"IMAGE_PATH=/shots/\0/etc/\n"s, ""},
        {"IMAGE_PATH=/good/\nIMAGE_PATH=/bad\0/\nSCREENSHOT=NO\n"s, "/good/"},
    };
    for (const auto &[content, imagePath] : cases) {
        const TempFolder folder;
        const auto program = folder.path() / "bin";
        folder.write("bin/conf.ini", content);
        const Settings settings = loadSettings(program, folder.path() / "config");
        EXPECT_EQ(settings.imagePath, imagePath.empty() ? program.string() + "/" : imagePath);
        EXPECT_EQ(settings.imagePathFromFile, !imagePath.empty());
        // The message names the file and the key; it is the same whether the bad line stands alone
        // or follows a good path, which is then kept.
        EXPECT_EQ(settings.problem, (program / "conf.ini").string() +
                                        ": IMAGE_PATH contains a NUL byte and is ignored");
    }
    // A good file has nothing to say.
    const TempFolder folder;
    folder.write("conf.ini", "IMAGE_PATH=/shots/\n");
    // Program and config folder are the same folder here.
    EXPECT_EQ(loadSettings(folder.path(), folder.path()).problem, "");
}

TEST(SettingsTest, UserConfigFolderFollowsXdgRules)
{
    // Both variables are copied into strings first because setenv may invalidate pointers returned
    // by getenv; they are put back at the end.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg != nullptr ? xdg : "";

    ::setenv("HOME", "/home/op", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // An absolute XDG_CONFIG_HOME is used with corvessa appended.
    EXPECT_EQ(userConfigFolder(), fs::path("/cfg/corvessa"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative value is ignored and HOME/.config/corvessa is used, the same as when the variable
    // is unset.
    EXPECT_EQ(userConfigFolder(), fs::path("/home/op/.config/corvessa"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(userConfigFolder(), fs::path("/home/op/.config/corvessa"));

    ::setenv("HOME", home.c_str(), 1);
    // If the variable was not set before, it stays unset, as the last check left it.
    if (xdg != nullptr)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

} // namespace
} // namespace corvessa
