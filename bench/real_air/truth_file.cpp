/*
 * Reads the tab-separated truth table into windows, splitting each line into fields and checking
 * them before a row is kept. Parsing stops at the first bad line, and rows read before it stay in
 * the output vector.
 */
#include "bench/real_air/truth_file.h"

#include <charconv>
#include <string_view>

namespace realair {

namespace {

bool numberOf(std::string_view text, double &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        // When no tab is left, tab is npos and substr runs to the line's end, so a line with no
        // tabs gives one field.
        out.push_back(line.substr(at, tab - at));
        if (tab == std::string_view::npos)
            return out;
        at = tab + 1;
    }
}

} // namespace

bool readTruth(std::istream &in, std::vector<TruthWindow> &windows, std::string &error)
{
    std::string line;
    // The counter also advances on skipped lines, so the error names the line as numbered in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto parts = fields(line);
        TruthWindow window;
        // An end of '-' keeps endS at infinity, which still passes the end-not-before-start check.
        const bool toEnd = parts.size() == 7 && parts[2] == "-";
        if (parts.size() != 7 || parts[0].empty() || !numberOf(parts[1], window.startS) ||
            (!toEnd && !numberOf(parts[2], window.endS)) || !numberOf(parts[3], window.lowHz) ||
            !numberOf(parts[4], window.highHz) || !numberOf(parts[5], window.ditMs) ||
            window.ditMs <= 0 || window.highHz < window.lowHz || window.endS < window.startS) {
            error = "line " + std::to_string(number) +
                    ": expected file, start, end or '-', tone low, tone high, dit ms and text, "
                    "separated by tabs";
            return false;
        }
        window.file = parts[0];
        window.text = parts[6];
        windows.push_back(std::move(window));
    }
    return true;
}

} // namespace realair
