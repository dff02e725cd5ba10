// corvessa-decode: decodes saved beacon logs into CSV, JSON Lines or a table for scripts.

#include "cli/csv_writer.h"
#include "cli/json_writer.h"
#include "cli/line_splitter.h"
#include "cli/table_writer.h"
#include "corvessa_config.h"
#include "decoder/beacon_decoder.h"
#include "decoder/telemetry_frame.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace corvessa;

constexpr std::string_view Usage =
    "Usage: corvessa-decode [--csv | --json | --table] [FILE ...]\n"
    "Decode the CW telemetry beacon lines of BeEagleSAT (ON01TR) and DAVURAVA (ON02TR).\n"
    "\n"
    "Reads the FILEs in order as one text (standard input when none is given, or for -)\n"
    "and writes one record per beacon line to standard output.\n"
    "\n"
    "  --csv      comma-separated values with a header line (the default)\n"
    "  --json     JSON Lines, one object per frame\n"
    "  --table    aligned columns for reading, headed by the satellite\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success (also when no beacon line was found), 1 when a file\n"
    "could not be read or the output could not be written, 2 on a usage error.\n";

enum class Format
{
    Csv,
    Json,
    Table
};

void print(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

void complain(const std::string &message)
{
    print(stderr, "corvessa-decode: " + message + "\n");
}

std::unique_ptr<FrameWriter> makeWriter(Format format, std::FILE *out)
{
    switch (format) {
    case Format::Json:
        return std::make_unique<JsonWriter>(out);
    case Format::Table:
        return std::make_unique<TableWriter>(out);
    case Format::Csv:
        break;
    }
    return std::make_unique<CsvWriter>(out);
}

// Decodes the lines of all inputs as one text, handing each frame to the writer.
class Decoder
{
public:
    explicit Decoder(FrameWriter &writer) : m_writer(writer) {}

    // Reads one input to its end; false with errno set when it could not be read.
    bool read(std::FILE *in)
    {
        std::vector<char> buffer(1 << 16);
        const auto onLine = [this](std::string_view line) { decode(line); };
        while (true) {
            const auto size = std::fread(buffer.data(), 1, buffer.size(), in);
            m_splitter.feed(std::string_view(buffer.data(), size), onLine);
            if (size < buffer.size())
                return std::ferror(in) == 0;
        }
    }

    bool finish()
    {
        m_splitter.finish([this](std::string_view line) { decode(line); });
        return m_writer.finish(m_label);
    }

private:
    void decode(std::string_view line)
    {
        if (!decodeBeaconLine(line, m_frame))
            return;
        if (const auto label = satelliteLabel(m_frame.identifier.view()))
            m_label = label;
        m_writer.write(++m_count, m_frame);
    }

    FrameWriter &m_writer;
    LineSplitter m_splitter;
    TelemetryFrame m_frame;
    std::int64_t m_count = 0;
    std::optional<std::string_view> m_label;
};

} // namespace

int main(int argc, char **argv)
{
    Format format = Format::Csv;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            files.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--csv") {
            format = Format::Csv;
        } else if (arg == "--json") {
            format = Format::Json;
        } else if (arg == "--table") {
            format = Format::Table;
        } else if (arg == "--help") {
            print(stdout, Usage);
            return 0;
        } else if (arg == "--version") {
            print(stdout, "corvessa-decode " CORVESSA_VERSION "\n");
            return 0;
        } else {
            complain("unknown option '" + std::string(arg) + "'");
            print(stderr, Usage);
            return 2;
        }
    }
    if (files.empty())
        files.emplace_back("-");

    static std::array<char, 1 << 16> outputBuffer;
    std::setvbuf(stdout, outputBuffer.data(), _IOFBF, outputBuffer.size());

    const auto writer = makeWriter(format, stdout);
    Decoder decoder(*writer);
    int status = 0;
    for (const auto &file : files) {
        const bool isStdin = file == "-";
        errno = 0;
        std::FILE *in = isStdin ? stdin : std::fopen(file.c_str(), "rb");
        const bool ok = in != nullptr && decoder.read(in);
        const int error = errno;
        if (!ok) {
            complain("cannot read " + file + ": " + std::strerror(error));
            status = 1;
        }
        if (in != nullptr && !isStdin)
            std::fclose(in);
    }
    if (!decoder.finish()) {
        complain("cannot write the table: " + std::string(std::strerror(errno)));
        status = 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        complain("cannot write output: " + std::string(std::strerror(errno)));
        status = 1;
    }
    return status;
}
