#include "settings/settings.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace corvessa {

namespace {

// Longer lines cannot hold a sensible setting; they are skipped without being kept in memory.
constexpr std::size_t MaxLineLength = 64 * 1024;

// NORAD_ON01TR = 12345: the catalogue number of the satellite sending that identifier.
constexpr std::string_view NoradPrefix = "NORAD_";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char up = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (up != upper[i])
            return false;
    }
    return true;
}

void applyLine(std::string_view line, Settings &settings)
{
    if (line.empty() || line.front() == '#')
        return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const auto key = trimmed(line.substr(0, equals));
    const auto value = trimmed(line.substr(equals + 1));
    if (equalsIgnoringCase(key, "IMAGE_PATH")) {
        // A file name ends at a NUL byte: pictures would land elsewhere than the path shown.
        if (value.find('\0') != std::string_view::npos) {
            settings.problem = "IMAGE_PATH contains a NUL byte and is ignored";
            return;
        }
        // The path keeps its case: file systems here tell case apart.
        settings.imagePath = std::string(value);
        settings.imagePathFromFile = true;
    } else if (equalsIgnoringCase(key, "SCREENSHOT")) {
        settings.screenshotButton =
            equalsIgnoringCase(value, "YES") ? ScreenshotButton::Shown : ScreenshotButton::Hidden;
    } else if (equalsIgnoringCase(key, "CALLSIGN")) {
        settings.callsign = std::string(value);
    } else if (equalsIgnoringCase(key, "LATITUDE")) {
        settings.latitude = std::string(value);
    } else if (equalsIgnoringCase(key, "LONGITUDE")) {
        settings.longitude = std::string(value);
    } else if (equalsIgnoringCase(key, "SIDS_URL")) {
        settings.sidsUrl = std::string(value);
    } else if (key.size() > NoradPrefix.size() &&
               equalsIgnoringCase(key.substr(0, NoradPrefix.size()), NoradPrefix)) {
        std::string identifier(key.substr(NoradPrefix.size()));
        for (char &c : identifier)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        settings.noradIds[identifier] = std::string(value);
    }
}

bool isRegularFile(const std::filesystem::path &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::filesystem::path userConfigFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directory rules say.
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "corvessa";
    if (const char *home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".config" / "corvessa";
    return {};
}

std::filesystem::path userDataFolder()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "corvessa";
    if (const char *home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "corvessa";
    return {};
}

void readSettings(std::istream &in, Settings &settings)
{
    std::string line;
    bool tooLong = false;
    bool atStart = true;
    const auto endLine = [&] {
        if (!tooLong)
            applyLine(line, settings);
        line.clear();
        tooLong = false;
    };

    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (chunk.empty())
            break;
        if (atStart) {
            // Editors on other systems may start the file with a UTF-8 byte order mark.
            if (chunk.starts_with("\xEF\xBB\xBF"))
                chunk.remove_prefix(3);
            atStart = false;
        }
        while (!chunk.empty()) {
            const auto end = chunk.find_first_of("\r\n");
            const auto piece = chunk.substr(0, end);
            if (!tooLong) {
                if (line.size() + piece.size() > MaxLineLength) {
                    tooLong = true;
                    line.clear();
                } else {
                    line += piece;
                }
            }
            if (end == std::string_view::npos)
                break;
            endLine();
            chunk.remove_prefix(end + 1);
        }
    }
    endLine();
}

Settings loadSettings(const std::filesystem::path &programFolder,
                      const std::filesystem::path &configFolder)
{
    Settings settings;
    settings.imagePath = (programFolder / "").string();
    try {
        auto file = programFolder / "conf.ini";
        if (!isRegularFile(file) && !configFolder.empty())
            file = configFolder / "conf.ini";
        // Only regular files: a FIFO or device named conf.ini would block or never end.
        if (!isRegularFile(file))
            return settings;
        std::ifstream in(file, std::ios::binary);
        settings.file = file;
        readSettings(in, settings);
        if (!settings.problem.empty())
            settings.problem = file.string() + ": " + settings.problem;
    } catch (...) {
        // Whatever was read stands; a settings file never stops the program.
    }
    return settings;
}

} // namespace corvessa
