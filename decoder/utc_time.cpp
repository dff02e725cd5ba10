/*
 * Converts between UTC times, held as milliseconds since 1970, and the texts that carry them:
 * typed start times, SatNOGS recording names and the comment lines before beacon lines. Each
 * parser moves a Cursor along the text, lets readDateTime take the fixed-width date and time
 * fields, adds a fraction where its form allows one, then asks timeOf to check the fields and
 * count milliseconds. fieldsOf and formatted run the other way, splitting a time back into fields
 * for printf-style output.
 */
#include "decoder/utc_time.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace corvessa {

namespace {

constexpr std::int64_t MsPerSecond = 1000;
constexpr std::int64_t MsPerDay = 86'400'000;
// Times before the Unix epoch or past year 9999 come from a typing error, not from a pass.
constexpr int FirstYear = 1970;
constexpr int LastYear = 9999;

// A date and time of day as written, before it is checked.
struct Fields
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
};

// Reads characters from the front of a text.
class Cursor
{
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    std::string_view rest() const { return m_text; }
    bool atEnd() const { return m_text.empty(); }

    /// Exactly `count` decimal digits.
    std::optional<int> digits(std::size_t count)
    {
        // Fails without consuming anything when fewer than count characters remain or one of them
        // is not a digit.
        if (m_text.size() < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_text.remove_prefix(count);
        return value;
    }

    /// One of the characters in `any`.
    bool take(std::string_view any)
    {
        if (m_text.empty() || any.find(m_text.front()) == std::string_view::npos)
            return false;
        m_text.remove_prefix(1);
        return true;
    }

    bool takeWord(std::string_view word)
    {
        if (!m_text.starts_with(word))
            return false;
        m_text.remove_prefix(word.size());
        return true;
    }

    /// "." and 1 to 9 digits, as milliseconds (rounded down); 0 when there is no fraction.
    std::optional<int> fraction()
    {
        if (!take("."))
            return 0;
        int ms = 0;
        std::size_t count = 0;
        while (!m_text.empty() && m_text.front() >= '0' && m_text.front() <= '9') {
            // Only the first three digits count; later ones are consumed and dropped, so .1239
            // gives 123 ms, and shorter fractions are scaled up below, so .4 gives 400.
            if (count < 3)
                ms = ms * 10 + (m_text.front() - '0');
            ++count;
            m_text.remove_prefix(1);
        }
        // A point with no digits, or more than nine digits, fails the whole time.
        if (count == 0 || count > 9)
            return std::nullopt;
        for (; count < 3; ++count)
            ms *= 10;
        return ms;
    }

private:
    std::string_view m_text;
};

// "YYYY<dateSeparator>MM<dateSeparator>DD<between>hh<timeSeparator>mm<timeSeparator>ss".
std::optional<Fields> readDateTime(Cursor &cursor, char dateSeparator, std::string_view between,
                                   char timeSeparator)
{
    Fields f;
    const std::string_view date(&dateSeparator, 1);
    const std::string_view time(&timeSeparator, 1);
    const auto year = cursor.digits(4);
    if (!year || !cursor.take(date))
        return std::nullopt;
    const auto month = cursor.digits(2);
    if (!month || !cursor.take(date))
        return std::nullopt;
    const auto day = cursor.digits(2);
    if (!day || !cursor.take(between))
        return std::nullopt;
    const auto hour = cursor.digits(2);
    if (!hour || !cursor.take(time))
        return std::nullopt;
    const auto minute = cursor.digits(2);
    if (!minute || !cursor.take(time))
        return std::nullopt;
    const auto second = cursor.digits(2);
    if (!second)
        return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    f.hour = *hour;
    f.minute = *minute;
    f.second = *second;
    return f;
}

// The moment the fields name, or none for an impossible date or time of day. A leap second
// (:60) is refused: UTC clocks here never show it.
std::optional<UtcTime> timeOf(const Fields &f)
{
    using namespace std::chrono;
    // date.ok() checks month lengths and leap years, so 2023-02-29 fails; the year bounds and the
    // hour, minute and second ranges are checked by hand.
    const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                              day{static_cast<unsigned>(f.day)}};
    if (!date.ok() || f.year < FirstYear || f.year > LastYear || f.hour > 23 || f.minute > 59 ||
        f.second > 59)
        return std::nullopt;
    // E.g. 1970-01-02 00:00:01.000 gives 1 day × 86 400 000 + 1 000 = 86 401 000 ms.
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    return UtcTime{days * MsPerDay + ((f.hour * 60 + f.minute) * 60 + f.second) * MsPerSecond +
                   f.ms};
}

Fields fieldsOf(UtcTime time)
{
    using namespace std::chrono;
    // Floor division, so a time before the epoch lands on the day before with a non-negative
    // inDay: -1 ms gives days -1 and inDay 86 399 999.
    const std::int64_t days =
        time.ms >= 0 ? time.ms / MsPerDay : -((-time.ms + MsPerDay - 1) / MsPerDay);
    const std::int64_t inDay = time.ms - days * MsPerDay;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    Fields f;
    f.year = static_cast<int>(date.year());
    f.month = static_cast<int>(static_cast<unsigned>(date.month()));
    f.day = static_cast<int>(static_cast<unsigned>(date.day()));
    f.hour = static_cast<int>(inDay / 3'600'000);
    f.minute = static_cast<int>(inDay / 60'000 % 60);
    f.second = static_cast<int>(inDay / MsPerSecond % 60);
    f.ms = static_cast<int>(inDay % MsPerSecond);
    return f;
}

std::string formatted(UtcTime time, const char *format)
{
    const Fields f = fieldsOf(time);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), format, f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.ms);
    return text.data();
}

} // namespace

UtcTime later(UtcTime start, double seconds)
{
    // The seconds become milliseconds rounded to the nearest, halves away from zero, before
    // adding: 2.5 s gives 2 500 ms.
    return UtcTime{start.ms + static_cast<std::int64_t>(std::llround(seconds * MsPerSecond))};
}

std::string isoText(UtcTime time)
{
    return formatted(time, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ");
}

std::string commentTimeText(UtcTime time)
{
    return formatted(time, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC");
}

std::optional<UtcTime> parseStartTime(std::string_view text, std::string &problem)
{
    const std::string shown(text);
    problem.clear();
    Cursor cursor(text);
    auto fields = readDateTime(cursor, '-', "Tt ", ':');
    // The fraction is read only after a complete date and time, and either failing gives the same
    // message.
    const auto ms = fields ? cursor.fraction() : std::nullopt;
    if (!fields || !ms) {
        problem = "'" + shown + "' is not a time such as 2017-06-03T09:12:00Z";
        return std::nullopt;
    }
    fields->ms = *ms;
    cursor.take(" ");
    std::int64_t offsetMs = 0;
    if (cursor.take("Zz") || cursor.takeWord("UTC")) {
    } else if (cursor.atEnd()) {
        problem = "'" + shown + "' has no time zone: end it with Z for UTC (2017-06-03T09:12:00Z)";
        return std::nullopt;
    } else {
        // The sign is looked at before take() consumes it; without a + or - hours stays none and
        // the text is refused as having no zone.
        const bool east = cursor.rest().front() == '+';
        const auto hours = cursor.take("+-") ? cursor.digits(2) : std::nullopt;
        // The colon is optional, so +0200 reads the same as +02:00.
        cursor.take(":");
        const auto minutes = hours ? cursor.digits(2) : std::nullopt;
        // Offsets up to 14:59 either way pass; hours above 14 or minutes above 59 are refused.
        if (!minutes || *hours > 14 || *minutes > 59) {
            problem = "'" + shown + "' has no time zone such as Z or +02:00";
            return std::nullopt;
        }
        // East of UTC is positive: 09:12+02:00 gives an offset of 7 200 000 ms, so 07:12 UTC once
        // it is subtracted.
        offsetMs = ((*hours * 60 + *minutes) * 60) * MsPerSecond * (east ? 1 : -1);
    }
    if (!cursor.atEnd()) {
        problem = "'" + shown + "' goes on after its time zone";
        return std::nullopt;
    }
    auto time = timeOf(*fields);
    if (!time) {
        problem = "'" + shown + "' names a date or time of day that does not exist";
        return std::nullopt;
    }
    // The offset is subtracted after timeOf, so the field and year checks apply to the local time
    // as written, not to the UTC result.
    time->ms -= offsetMs;
    return time;
}

RecordingStart recordingStartFromName(std::string_view path)
{
    RecordingStart start;
    const auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    constexpr std::string_view Prefix = "satnogs_";
    if (!name.starts_with(Prefix))
        return start;
    // stem runs from after the prefix to the last dot, or to the end without one:
    // satnogs_123_2017-06-03T09-12-00.ogg gives 123_2017-06-03T09-12-00.
    const auto dot = name.find_last_of('.');
    // The observation number, then the date: "<observation>_<YYYY-MM-DDTHH-MM-SS>".
    const auto stem =
        name.substr(Prefix.size(),
                    dot == std::string_view::npos ? std::string_view::npos : dot - Prefix.size());
    const auto underscore = stem.find('_');
    // No underscore, or an empty observation number, gives neither time nor problem.
    if (underscore == std::string_view::npos || underscore == 0)
        return start;
    Cursor cursor(stem.substr(underscore + 1));
    const auto fields = readDateTime(cursor, '-', "T", '-');
    if (!fields || !cursor.atEnd())
        return start;
    start.time = timeOf(*fields);
    // Only a name of the right shape whose date is impossible, such as month 13, gets a problem.
    if (!start.time)
        start.problem = "the date in the name " + std::string(name) +
                        " does not exist, so its start time is unknown";
    return start;
}

std::optional<UtcTime> commentTime(std::string_view line)
{
    Cursor cursor(line);
    if (!cursor.takeWord("# "))
        return std::nullopt;
    auto fields = readDateTime(cursor, '-', " ", ':');
    const auto ms = fields ? cursor.fraction() : std::nullopt;
    // ms is none whenever fields is, so this one test also guards the dereference of fields below.
    if (!ms || !cursor.takeWord(" UTC") || !(cursor.atEnd() || cursor.take(" \t")))
        return std::nullopt;
    fields->ms = *ms;
    return timeOf(*fields);
}

std::optional<UtcTime> commentTime(std::u16string_view line)
{
    // The time and its zone are ASCII and come first; what follows does not matter.
    constexpr std::size_t Longest = 48;
    std::array<char, Longest> ascii{};
    std::size_t size = 0;
    // 48 units are enough: '# ', the 19-character date and time, a nine-digit fraction, ' UTC' and
    // one following character make 36.
    for (; size < line.size() && size < Longest; ++size) {
        const char16_t unit = line[size];
        // Any non-ASCII unit becomes 0x80, which matches nothing the parser accepts, so it fails
        // the line anywhere up to the blank after UTC and is ignored beyond it.
        ascii[size] = unit < 0x80 ? static_cast<char>(unit) : '\x80';
    }
    return commentTime(std::string_view(ascii.data(), size));
}

} // namespace corvessa
