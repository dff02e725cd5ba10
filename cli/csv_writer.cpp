#include "cli/csv_writer.h"

#include "decoder/frame_csv.h"

namespace corvessa {

CsvWriter::CsvWriter(std::FILE *out) : m_out(out)
{
    m_row = frameCsvHeader();
    m_row += '\n';
    std::fwrite(m_row.data(), 1, m_row.size(), m_out);
}

void CsvWriter::write(std::int64_t number, const TelemetryFrame &frame,
                      const std::optional<AudioOrigin> & /*origin*/)
{
    m_row.clear();
    appendFrameCsvRow(m_row, number, frame);
    m_row += '\n';
    std::fwrite(m_row.data(), 1, m_row.size(), m_out);
}

bool CsvWriter::finish(std::optional<std::string_view> /*satelliteLabel*/)
{
    return true;
}

} // namespace corvessa
