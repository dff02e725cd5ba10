/*
 * Renders a header and rows either as a Markdown table, whose alignment row left-aligns the first
 * column and right-aligns the rest, or as plain columns padded to their widest cell.
 */
#include "bench/real_air/text_table.h"

#include <algorithm>

namespace realair {

std::string TextTable::text(bool markdown) const
{
    std::string out;
    if (markdown) {
        const auto line = [&out](const std::vector<std::string> &cells) {
            out += '|';
            for (const auto &cell : cells)
                out += ' ' + cell + " |";
            out += '\n';
        };
        line(m_header);
        out += '|';
        for (std::size_t i = 0; i < m_header.size(); ++i)
            out += i == 0 ? "---|" : "---:|";
        out += '\n';
        for (const auto &row : m_rows)
            line(row);
        return out;
    }
    // The header sets the column count: in plain text, cells past it are dropped and short rows
    // get empty cells.
    std::vector<std::size_t> widths(m_header.size());
    for (std::size_t i = 0; i < m_header.size(); ++i)
        widths[i] = m_header[i].size();
    for (const auto &row : m_rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    const auto line = [&](const std::vector<std::string> &cells) {
        std::string text;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::string cell = i < cells.size() ? cells[i] : "";
            // This is never negative, because each width is at least as large as every cell in its
            // column.
            const std::string pad(widths[i] - cell.size(), ' ');
            if (i == 0) {
                text += cell;
                text += pad;
            } else {
                text += "  ";
                text += pad;
                text += cell;
            }
        }
        // Trailing blanks from a short first column or from empty last cells are trimmed.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + '\n';
    };
    line(m_header);
    for (const auto &row : m_rows)
        line(row);
    return out;
}

} // namespace realair
