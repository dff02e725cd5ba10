#pragma once

#include <string>
#include <string_view>

namespace corvessa {

/// Cuts a byte stream, fed in chunks of any size, into lines ended by CR LF, LF or a lone CR.
///
/// Blanks are dropped as the bytes arrive, since the decoder drops them anyway, and a line that
/// grows past the longest possible beacon line is discarded at once: memory stays bounded
/// whatever the input.
class LineSplitter
{
public:
    /// Feeds the next bytes; calls onLine(std::string_view) for every line they complete.
    template <typename OnLine> void feed(std::string_view bytes, OnLine &&onLine);
    /// Ends the input: a last line without a line end is handed over too.
    template <typename OnLine> void finish(OnLine &&onLine);

    /// Longest blank-free line that can still be a beacon line: 22 characters of up to 4 bytes.
    static constexpr std::size_t MaxLineBytes = 22 * 4;

private:
    template <typename OnLine> void endLine(OnLine &&onLine);

    std::string m_line;
    bool m_discarded = false;
    bool m_afterCr = false;
    bool m_pending = false;
};

template <typename OnLine> void LineSplitter::feed(std::string_view bytes, OnLine &&onLine)
{
    for (const char c : bytes) {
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
        m_pending = true;
        if (c == ' ' || m_discarded)
            continue;
        if (m_line.size() == MaxLineBytes) {
            m_discarded = true;
            m_line.clear();
            continue;
        }
        m_line += c;
    }
}

template <typename OnLine> void LineSplitter::finish(OnLine &&onLine)
{
    if (m_pending)
        endLine(onLine);
    m_afterCr = false;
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
