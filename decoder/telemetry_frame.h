#pragma once

#include "decoder/channel_table.h"
#include "decoder/utc_time.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace corvessa {

/// The beacon identifier of a frame: characters 1-6 of its normalised line as UTF-8.
class Identifier
{
public:
    std::string_view view() const { return {m_bytes.data(), m_size}; }
    /// Keeps at most the first 15 bytes: "ON0" and three characters of up to four bytes.
    void assign(std::string_view utf8)
    {
        const auto size = std::min(utf8.size(), m_bytes.size());
        if (size == 6)
            std::memcpy(m_bytes.data(), utf8.data(), 6); // the usual case, without a call
        else
            std::copy_n(utf8.begin(), size, m_bytes.begin());
        m_size = static_cast<std::uint8_t>(size);
    }

    friend bool operator==(const Identifier &a, const Identifier &b)
    {
        return a.view() == b.view();
    }

private:
    std::array<char, 15> m_bytes{};
    std::uint8_t m_size = 0;
};

/// One decoded beacon line: values[1..8] hold the calibrated channels, values[0] is unused.
struct TelemetryFrame
{
    std::array<double, ChannelCount + 1> values{};
    Identifier identifier;
    /// When the line was heard, if known: from the comment line right before it in a text, or
    /// from the start of a recording and the line's place in it.
    std::optional<UtcTime> utc;

    /// Calibrated value of channel 1..8.
    double value(int channel) const { return values.at(static_cast<std::size_t>(channel)); }
};

} // namespace corvessa
