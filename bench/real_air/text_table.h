#pragma once

#include <string>
#include <vector>

namespace realair {

/// A table printed with fixed-width columns for a terminal, or as Markdown for the README.
class TextTable
{
public:
    explicit TextTable(std::vector<std::string> header) : m_header(std::move(header)) {}

    void add(std::vector<std::string> row) { m_rows.push_back(std::move(row)); }

    /// The table's text; the first column is left-aligned, the others right-aligned.
    std::string text(bool markdown) const;

private:
    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};

} // namespace realair
