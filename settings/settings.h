#pragma once

#include <filesystem>
#include <istream>
#include <string>

namespace corvessa {

/// Whether the settings file shows or hides the screenshot button, or leaves it alone.
enum class ScreenshotButton
{
    NotSet,
    Shown,
    Hidden
};

struct Settings
{
    /// Prefix of screenshot file names (normally a folder ending in a separator), as written.
    std::string imagePath;
    ScreenshotButton screenshotButton = ScreenshotButton::NotSet;
    /// True when imagePath came from a settings file rather than the default.
    bool imagePathFromFile = false;
    /// What the settings file held that was refused, said for the person; empty when nothing was.
    std::string problem;
};

/// The user's configuration folder for the program: $XDG_CONFIG_HOME/corvessa, by default
/// ~/.config/corvessa. Empty when neither variable is set.
std::filesystem::path userConfigFolder();

/// Applies the settings lines of a conf.ini stream to settings. Never throws.
void readSettings(std::istream &in, Settings &settings);

/// Reads conf.ini from programFolder, or from configFolder when the program folder has none.
/// imagePath defaults to programFolder followed by a separator. Never fails: whatever cannot be
/// read leaves the defaults.
Settings loadSettings(const std::filesystem::path &programFolder,
                      const std::filesystem::path &configFolder = userConfigFolder());

} // namespace corvessa
