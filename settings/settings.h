#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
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

    // The station's keys for forwarding frames, as written (checked where they are used).
    std::optional<std::string> callsign;  ///< CALLSIGN
    std::optional<std::string> latitude;  ///< LATITUDE, decimal degrees, north positive
    std::optional<std::string> longitude; ///< LONGITUDE, decimal degrees, east positive
    std::optional<std::string> sidsUrl;   ///< SIDS_URL
    /// NORAD_<identifier> keys: the identifier in upper case to the catalogue number as written.
    std::map<std::string, std::string> noradIds;
    /// The file the settings came from; empty when none was read.
    std::filesystem::path file;
};

/// The user's configuration folder for the program: $XDG_CONFIG_HOME/corvessa, by default
/// ~/.config/corvessa. Empty when neither variable is set.
std::filesystem::path userConfigFolder();

/// The user's data folder for the program: $XDG_DATA_HOME/corvessa, by default
/// ~/.local/share/corvessa. Empty when neither variable is set.
std::filesystem::path userDataFolder();

/// Applies the settings lines of a conf.ini stream to settings. Never throws.
void readSettings(std::istream &in, Settings &settings);

/// Reads conf.ini from programFolder, or from configFolder when the program folder has none.
/// imagePath defaults to programFolder followed by a separator. Never fails: whatever cannot be
/// read leaves the defaults.
Settings loadSettings(const std::filesystem::path &programFolder,
                      const std::filesystem::path &configFolder = userConfigFolder());

} // namespace corvessa
