/*
 * Writes the CSV header once at construction, then formats each frame into a reused row buffer and
 * writes it straight to the stream. Origin and label are ignored, and finish has nothing left to
 * write.
 */
#include "cli/csv_writer.h"

#include "decoder/frame_csv.h"
#include "decoder/telemetry_frame.h"

#include <span>

namespace corvessa {

CsvWriter::CsvWriter(std::FILE *out, CsvTime time) : m_out(out), m_time(time)
{
    appendFrameCsv(m_row, CsvHeader::With, 1, {}, m_time);
    std::fwrite(m_row.data(), 1, m_row.size(), m_out);
}

void CsvWriter::write(std::int64_t number, const TelemetryFrame &frame,
                      const std::optional<AudioOrigin> & /*origin*/)
{
    m_row.clear();
    appendFrameCsv(m_row, CsvHeader::Without, number, std::span<const TelemetryFrame>(&frame, 1),
                   m_time);
    std::fwrite(m_row.data(), 1, m_row.size(), m_out);
}

bool CsvWriter::finish(std::optional<std::string_view> /*satelliteLabel*/)
{
    return true;
}

} // namespace corvessa
