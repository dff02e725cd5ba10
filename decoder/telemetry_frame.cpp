/*
 * Copies as many bytes of the UTF-8 text as fit and records how many were kept.
 */
#include "decoder/telemetry_frame.h"

#include <algorithm>

namespace corvessa {

void Identifier::assign(std::string_view utf8)
{
    const auto size = std::min(utf8.size(), m_bytes.size());
    std::copy_n(utf8.begin(), size, m_bytes.begin());
    m_size = static_cast<std::uint8_t>(size);
}

} // namespace corvessa
