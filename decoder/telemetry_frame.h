#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvessa {

/// The beacon identifier of a frame: characters 1-6 of its normalised line as UTF-8
/// (at most six characters of four bytes each).
class Identifier
{
public:
    std::string_view view() const { return {m_bytes.data(), m_size}; }
    void assign(std::string_view utf8);

    friend bool operator==(const Identifier &a, const Identifier &b) { return a.view() == b.view(); }

private:
    std::array<char, 24> m_bytes{};
    std::uint8_t m_size = 0;
};

/// One decoded beacon line: values[1..8] hold the calibrated channels, values[0] is unused.
struct TelemetryFrame
{
    std::array<double, 9> values{};
    Identifier identifier;
};

} // namespace corvessa
