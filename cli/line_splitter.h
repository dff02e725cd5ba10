#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvessa {

/// Cuts UTF-8 text, fed in chunks of any size, into lines where the window's input box starts
/// a new line: at CR LF, LF, a lone CR, U+2028 (line separator), U+2029 (paragraph separator),
/// U+FDD0 and U+FDD1.
///
/// Blanks are dropped as the bytes arrive, since the decoder drops them anyway, and a line that
/// grows past the longest possible beacon line is discarded at once: memory stays bounded
/// whatever the input. A comment line (starting with '#') keeps its blanks and is cut there
/// instead. A blank after a byte outside ASCII stays, so that bytes which are no
/// character on either side of it are not joined into one.
class LineSplitter
{
public:
    /// Feeds the next bytes; calls onLine(std::string_view) for every line they complete.
    template <typename OnLine> void feed(std::string_view bytes, OnLine &&onLine);
    /// Ends the input: a last line without a line end is handed over too.
    template <typename OnLine> void finish(OnLine &&onLine);

    /// Longest line that can still be a beacon line: 22 characters of up to 4 bytes, each of
    /// which may be followed by a blank that is kept.
    static constexpr std::size_t MaxLineBytes = 22 * 5;

private:
    // Where the bytes stand in a three-byte line separator: none begun, after E2, after E2 80,
    // after EF, after EF B7.
    enum class Separator : std::uint8_t
    {
        None,
        E2,
        E280,
        EF,
        EFB7
    };

    void keep(char c);
    void keepSeparatorStart();
    template <typename OnLine> void endLine(OnLine &&onLine);

    std::string m_line;
    Separator m_separator = Separator::None;
    bool m_discarded = false;
    bool m_afterCr = false;
    bool m_pending = false;
};

template <typename OnLine> void LineSplitter::feed(std::string_view bytes, OnLine &&onLine)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Most bytes are ASCII with no separator begun.
        if (m_separator != Separator::None) {
            const Separator before = m_separator;
            m_separator = Separator::None;
            if (before == Separator::E2 && byte == 0x80) {
                m_separator = Separator::E280;
                continue;
            }
            if (before == Separator::EF && byte == 0xB7) {
                m_separator = Separator::EFB7;
                continue;
            }
            if ((before == Separator::E280 && (byte == 0xA8 || byte == 0xA9)) ||
                (before == Separator::EFB7 && (byte == 0x90 || byte == 0x91))) {
                m_afterCr = false;
                endLine(onLine);
                continue;
            }
            // No separator after all: its bytes were characters of the line.
            m_separator = before;
            keepSeparatorStart();
        }
        if (c == '\n') {
            if (!m_afterCr)
                endLine(onLine);
            m_afterCr = false;
            continue;
        }
        m_afterCr = c == '\r';
        if (m_afterCr) {
            endLine(onLine);
            continue;
        }
        if (byte == 0xE2) {
            m_separator = Separator::E2;
            m_pending = true;
            continue;
        }
        if (byte == 0xEF) {
            m_separator = Separator::EF;
            m_pending = true;
            continue;
        }
        keep(c);
    }
}

template <typename OnLine> void LineSplitter::finish(OnLine &&onLine)
{
    keepSeparatorStart();
    if (m_pending)
        endLine(onLine);
    m_afterCr = false;
}

inline void LineSplitter::keep(char c)
{
    m_pending = true;
    if (m_discarded)
        return;
    // A comment keeps its blanks and is cut rather than dropped when long: it is never a beacon
    // line, and its start may give the time of the line after it.
    const bool comment = !m_line.empty() && m_line.front() == '#';
    if (c == ' ' && !comment &&
        (m_line.empty() || static_cast<unsigned char>(m_line.back()) < 0x80))
        return;
    if (m_line.size() == MaxLineBytes) {
        if (!comment) {
            m_discarded = true;
            m_line.clear();
        }
        return;
    }
    m_line += c;
}

// Hands the bytes of a separator begun but not completed to the line as characters.
inline void LineSplitter::keepSeparatorStart()
{
    switch (m_separator) {
    case Separator::None:
        return;
    case Separator::E2:
        keep('\xE2');
        break;
    case Separator::E280:
        keep('\xE2');
        keep('\x80');
        break;
    case Separator::EF:
        keep('\xEF');
        break;
    case Separator::EFB7:
        keep('\xEF');
        keep('\xB7');
        break;
    }
    m_separator = Separator::None;
}

template <typename OnLine> void LineSplitter::endLine(OnLine &&onLine)
{
    if (!m_discarded)
        onLine(std::string_view(m_line));
    m_line.clear();
    m_discarded = false;
    m_pending = false;
}

} // namespace corvessa
