#include "decoder/value_text.h"

#include "decoder/channel_table.h"
#include "decoder/utf8.h"

#include <array>
#include <charconv>
#include <iterator>

namespace corvessa {

namespace {

std::string withSeparator(std::string_view text, char32_t decimalSeparator)
{
    std::string out;
    out.reserve(text.size() + 3);
    for (const char c : text) {
        if (c == '.')
            encodeUtf8(decimalSeparator, std::back_inserter(out));
        else
            out += c;
    }
    return out;
}

// The value with one decimal, rounded half away from zero on its shortest decimal form, so
// that 3.05 (stored as 3.04999...) gives 3.1 as a person expects.
std::string oneDecimal(double value, char32_t decimalSeparator)
{
    // Wide enough for the fixed form of any double.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    if (text.find_first_not_of("-0123456789.") != std::string_view::npos)
        return std::string(text); // inf, nan

    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const auto point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    // Digits of the value times ten, truncated; then round on the next digit.
    std::string digits(integer);
    digits += fraction.empty() ? '0' : fraction[0];
    if (fraction.size() > 1 && fraction[1] >= '5') {
        auto it = digits.rbegin();
        while (it != digits.rend() && *it == '9')
            *it++ = '0';
        if (it == digits.rend())
            digits.insert(digits.begin(), '1');
        else
            ++*it;
    }

    std::string out;
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        out += '-';
    out.append(digits, 0, digits.size() - 1);
    encodeUtf8(decimalSeparator, std::back_inserter(out));
    out += digits.back();
    return out;
}

} // namespace

std::string shortestText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

std::string valueText(int channel, double value, char32_t decimalSeparator)
{
    if (channel == 1) {
        if (const auto name = obcModeName(value))
            return std::string(*name);
        return withSeparator(shortestText(value), decimalSeparator);
    }
    return oneDecimal(value, decimalSeparator);
}

} // namespace corvessa
