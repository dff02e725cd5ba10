// corvessa-decode: decodes saved beacon logs into CSV, JSON Lines or a table for scripts.

#include "cli/csv_writer.h"
#include "cli/json_writer.h"
#include "cli/line_splitter.h"
#include "cli/table_writer.h"
#include "cli/text_transcoder.h"
#include "corvessa_config.h"
#include "decoder/beacon_decoder.h"
#include "decoder/telemetry_frame.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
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
    "  --table    aligned columns for reading, then the satellite\n"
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

// Puts /dev/null on standard descriptors that are closed, so that no file opened later takes
// their place; returns which of the three were closed.
std::array<bool, 3> fillClosedStandardDescriptors()
{
    std::array<bool, 3> closed{};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed[static_cast<std::size_t>(fd)] = true;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd && opened != -1)
            ::close(opened);
    }
    return closed;
}

// Flushes standard output; false, with a message, when anything written to it was lost.
// earlierError is the errno of a failure seen before, for when the flush itself succeeds.
bool flushOutput(int earlierError = 0)
{
    if (std::fflush(stdout) == 0) {
        if (std::ferror(stdout) == 0)
            return true;
        errno = earlierError != 0 ? earlierError : EIO;
    }
    complain("cannot write output: " + std::string(std::strerror(errno)));
    return false;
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
    /// Frames go to writer; reading stops early once out, the writer's stream, has failed.
    Decoder(FrameWriter &writer, std::FILE *out) : m_writer(writer), m_out(out) {}

    /// Reads one input to its end, the encoding chosen by its own byte order mark; false with
    /// errno set when it could not be read.
    bool read(std::FILE *in)
    {
        std::vector<char> buffer(1 << 16);
        TextTranscoder transcoder;
        const auto onLine = [this](std::string_view line) { decode(line); };
        while (true) {
            const auto size = std::fread(buffer.data(), 1, buffer.size(), in);
            m_splitter.feed(transcoder.feed(std::string_view(buffer.data(), size)), onLine);
            // Nothing more can reach the output: decoding the rest would be wasted.
            if (std::ferror(m_out) != 0) {
                m_outputError = errno;
                return true;
            }
            if (size < buffer.size())
                break;
        }
        const bool ok = std::ferror(in) == 0;
        m_splitter.feed(transcoder.finish(), onLine);
        return ok;
    }

    /// Ends the text after the last input; false when the output could not be completed.
    bool finish()
    {
        m_splitter.finish([this](std::string_view line) { decode(line); });
        return m_writer.finish(m_label);
    }

    /// True once the output has failed.
    bool outputFailed() const { return std::ferror(m_out) != 0; }
    /// The errno of the output's failure as first seen while reading, or 0.
    int outputError() const { return m_outputError; }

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
    std::FILE *m_out;
    int m_outputError = 0;
    LineSplitter m_splitter;
    TelemetryFrame m_frame;
    std::int64_t m_count = 0;
    std::optional<std::string_view> m_label;
};

} // namespace

int main(int argc, char **argv)
{
    const auto closed = fillClosedStandardDescriptors();

    Format format = Format::Csv;
    std::optional<std::string_view> message;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc && !message; ++i) {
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
            message = Usage;
        } else if (arg == "--version") {
            message = "corvessa-decode " CORVESSA_VERSION "\n";
        } else {
            complain("unknown option '" + std::string(arg) + "'");
            print(stderr, Usage);
            return 2;
        }
    }
    // Output written to a closed stream would be lost without a trace.
    if (closed[1]) {
        complain("cannot write output: standard output is closed");
        return 1;
    }
    if (message) {
        print(stdout, *message);
        return flushOutput() ? 0 : 1;
    }
    if (files.empty())
        files.emplace_back("-");

    static std::array<char, 1 << 16> outputBuffer;
    std::setvbuf(stdout, outputBuffer.data(), _IOFBF, outputBuffer.size());

    const auto writer = makeWriter(format, stdout);
    Decoder decoder(*writer, stdout);
    int status = 0;
    for (const auto &file : files) {
        if (decoder.outputFailed())
            break;
        const bool isStdin = file == "-";
        const std::string name = isStdin ? "standard input" : file;
        if (isStdin && closed[0]) {
            complain("cannot read standard input: it is closed");
            status = 1;
            continue;
        }
        errno = 0;
        std::FILE *in = isStdin ? stdin : std::fopen(file.c_str(), "rb");
        const bool ok = in != nullptr && decoder.read(in);
        const int error = errno;
        if (!ok) {
            complain("cannot read " + name + ": " + std::strerror(error));
            status = 1;
        }
        if (in != nullptr && !isStdin)
            std::fclose(in);
    }
    if (!decoder.outputFailed())
        decoder.finish();
    if (!flushOutput(decoder.outputError()))
        status = 1;
    return status;
}
