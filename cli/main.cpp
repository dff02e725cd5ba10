// corvessa-decode: decodes saved beacon logs and recordings into CSV, JSON Lines or a table for
// scripts, or into a text copy of what was heard.

#include "audio/audio_format.h"
#include "cli/batch_forwarding.h"
#include "cli/csv_writer.h"
#include "cli/json_writer.h"
#include "cli/line_splitter.h"
#include "cli/progress_bar.h"
#include "cli/sound_file_decoding.h"
#include "cli/table_writer.h"
#include "cli/terminal_safe_text.h"
#include "cli/text_transcoder.h"
#include "cli/transcript_writer.h"
#include "corvessa_config.h"
#include "decoder/beacon_decoder.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utc_time.h"
#include "settings/settings.h"
#include "sids/curl_poster.h"
#include "sids/forwarder.h"
#include "sids/station.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <getopt.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace corvessa;

constexpr std::string_view Usage =
    "Usage: corvessa-decode [--csv | --json | --table | --transcript] [--utc-column]\n"
    "                       [--wpm N] [--tone HZ] [--start TIME] [--submit] [FILE ...]\n"
    "Decode the CW telemetry beacon lines of BeEagleSAT (ON01TR) and DAVURAVA (ON02TR).\n"
    "\n"
    "Reads the FILEs in order (standard input when none is given, or for -) and writes one\n"
    "record per beacon line to standard output. Text files are read as one text of copied\n"
    "lines; sound files (WAV, FLAC, Ogg Vorbis, MP3 and others, told apart by their content)\n"
    "are decoded from the Morse tone itself.\n"
    "\n"
    "  --csv         comma-separated values with a header line (the default)\n"
    "  --json        JSON Lines, one object per frame; frames from sound also carry\n"
    "                time_s (seconds into the file) and confidence (0 to 1), frames\n"
    "                with a known time utc (2017-06-03T09:12:23.400Z)\n"
    "  --table       aligned columns for reading, then the satellite\n"
    "  --transcript  the text copy instead of frames: beacon lines, those from sound after\n"
    "                a '#' comment with time, tone, speed and confidence; doubtful lines\n"
    "                ('# ?') and other Morse ('# heard:') as comments\n"
    "  --wpm N       speed of the Morse in sound files, 10 to 35 words per minute\n"
    "                (found by itself when not given)\n"
    "  --tone HZ     audio tone of the Morse in sound files, 150 to 3500 Hz\n"
    "                (found by itself when not given)\n"
    "  --utc-column  CSV: end each row with the frame's UTC time (column utc)\n"
    "  --start TIME  UTC start of the recording, such as 2017-06-03T09:12:00Z, so that\n"
    "                its frames have a time; a SatNOGS observation's name\n"
    "                (satnogs_<id>_<YYYY-MM-DDTHH-MM-SS>.ogg) gives it by itself\n"
    "  --submit      send each frame heard in a recording with a UTC time to the SiDS\n"
    "                server of conf.ini (SatNOGS DB unless it names another); what\n"
    "                cannot be sent now waits in a queue for the next --submit run\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 on success (also when no beacon line was found), 1 when a file\n"
    "could not be read to its end (what came before is still written), the output\n"
    "could not be written or a frame could not be sent (--submit), 2 on a usage error, 130 or 143 "
    "when stopped by SIGINT\n"
    "(Ctrl-C) or SIGTERM (what was decided before is written).\n";

enum class Format
{
    Csv,
    Json,
    Table,
    Transcript
};

void print(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Messages name files: a name's control characters are escaped, never sent to the terminal.
void complain(const std::string &message)
{
    print(stderr, "corvessa-decode: " + terminalSafeText(message) + "\n");
}

// The signal that asked the tool to stop, or 0. Set by the handler, read by the loops.
std::atomic<int> stopSignal{0};
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "set from a signal handler");

extern "C" void requestStop(int signal)
{
    stopSignal.store(signal);
    stopRequested.store(true);
}

// SIGINT and SIGTERM stop the decoding at the next block or read; a second one ends the
// process at once.
void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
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

std::unique_ptr<FrameWriter> makeWriter(Format format, std::FILE *out, CsvTime csvTime)
{
    switch (format) {
    case Format::Json:
        return std::make_unique<JsonWriter>(out);
    case Format::Table:
        return std::make_unique<TableWriter>(out);
    case Format::Transcript:
        return nullptr;
    case Format::Csv:
        break;
    }
    return std::make_unique<CsvWriter>(out, csvTime);
}

// Decodes the lines of all inputs as one text, and the beacon lines heard in sound files, handing
// each frame to the writer or each line to the transcript.
class Decoder
{
public:
    /// Frames go to writer, or lines to transcript (exactly one of them is set); reading stops
    /// early once out, their stream, has failed.
    Decoder(FrameWriter *writer, TranscriptWriter *transcript, std::FILE *out)
        : m_writer(writer), m_transcript(transcript), m_out(out)
    {
    }

    /// Beacon lines heard with a UTC time go to `forwarding` too.
    void forwardTo(BatchForwarding *forwarding) { m_forwarding = forwarding; }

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
            if (size < buffer.size() || stopRequested.load())
                break;
        }
        if (stopRequested.load())
            return true;
        const bool ok = std::ferror(in) == 0;
        m_splitter.feed(transcoder.finish(), onLine);
        return ok;
    }

    /// One event heard in a sound file; what it adds to the output is written out at once, so
    /// that a terminal or a pipe has it as soon as it is decided.
    void heard(const cw::Event &event)
    {
        const Heard heard = Heard::of(event);
        switch (event.kind) {
        case cw::EventKind::Beacon:
            decode(event.text, &heard);
            break;
        case cw::EventKind::Doubtful:
            if (m_transcript)
                m_transcript->doubtful(event.text, heard);
            break;
        case cw::EventKind::Text:
            if (m_transcript)
                m_transcript->text(event.text, heard);
            break;
        }
        std::fflush(m_out);
    }

    /// A sound file starts, recorded from `start` (UTC) when that is known: a text line cut
    /// short before it does not join what follows.
    void startSound(const std::string &name, std::optional<UtcTime> start)
    {
        m_splitter.finish([this](std::string_view line) { decode(line); });
        m_timeGiven.reset();
        m_start = start;
        if (m_transcript)
            m_transcript->file(name, start);
    }

    /// Ends the text after the last input; false when the output could not be completed.
    bool finish()
    {
        m_splitter.finish([this](std::string_view line) { decode(line); });
        return m_writer == nullptr || m_writer->finish(m_label);
    }

    /// True once the output has failed.
    bool outputFailed() const { return std::ferror(m_out) != 0; }
    /// The errno of the output's failure as first seen while reading, or 0.
    int outputError() const { return m_outputError; }

private:
    void decode(std::string_view line, const Heard *heard = nullptr)
    {
        // A time comment gives its time to the text line right after it.
        const auto given = std::exchange(m_timeGiven, std::nullopt);
        if (!decodeBeaconLine(line, m_frame)) {
            if (heard == nullptr && line.starts_with('#'))
                m_timeGiven = commentTime(line);
            return;
        }
        if (heard == nullptr)
            m_frame.utc = given;
        else if (m_start)
            m_frame.utc = later(*m_start, heard->startS);
        if (heard != nullptr && m_frame.utc && m_forwarding != nullptr)
            m_forwarding->heard(line, *m_frame.utc);
        if (const auto label = satelliteLabel(m_frame.identifier.view()))
            m_label = label;
        if (m_transcript) {
            m_transcript->beacon(line, heard, m_frame.utc);
            return;
        }
        std::optional<AudioOrigin> origin;
        if (heard)
            origin = AudioOrigin{heard->startS, heard->confidence};
        m_writer->write(++m_count, m_frame, origin);
    }

    FrameWriter *m_writer;
    TranscriptWriter *m_transcript;
    std::FILE *m_out;
    int m_outputError = 0;
    LineSplitter m_splitter;
    BatchForwarding *m_forwarding = nullptr;
    std::optional<UtcTime> m_start;     // of the sound file being decoded
    std::optional<UtcTime> m_timeGiven; // by the text line just read
    TelemetryFrame m_frame;
    std::int64_t m_count = 0;
    std::optional<std::string_view> m_label;
};

// A number within [low, high] from an option's value, or none.
std::optional<double> numberIn(std::string_view text, double low, double high)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The folder of this program, where conf.ini is looked for first.
std::filesystem::path programFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::int64_t nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

void sleepMs(std::int64_t ms)
{
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000 * 1'000'000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR && !stopRequested.load()) {
    }
}

// What --submit sends with: the station of conf.ini, the queue, the HTTP client.
struct SubmitRun
{
    SubmitRun(const Station &station, const std::filesystem::path &queueFolder)
        : forwarder(station, queueFolder, poster,
                    {BatchForwarding::FirstWaitMs, BatchForwarding::LongestWaitMs}),
          forwarding(forwarder, {nowMs, sleepMs},
                     [](const std::string &line) { complain(terminalSafeText(line)); })
    {
    }

    // Each try is bounded, so that a stalled server holds the run for about a minute at most.
    CurlPoster poster{std::chrono::seconds(15)};
    Forwarder forwarder;
    BatchForwarding forwarding;
};

} // namespace

int main(int argc, char **argv)
{
    const auto closed = fillClosedStandardDescriptors();

    Format format = Format::Csv;
    CsvTime csvTime = CsvTime::Without;
    std::optional<UtcTime> start;
    bool submit = false;
    cw::Hints hints;
    std::optional<std::string_view> message;
    enum Option : int
    {
        Csv = 256,
        Json,
        Table,
        Transcript,
        Wpm,
        Tone,
        UtcColumn,
        Start,
        Submit,
        Help,
        Version
    };
    static constexpr std::array<option, 12> Options{{
        {"csv", no_argument, nullptr, Csv},
        {"json", no_argument, nullptr, Json},
        {"table", no_argument, nullptr, Table},
        {"transcript", no_argument, nullptr, Transcript},
        {"wpm", required_argument, nullptr, Wpm},
        {"tone", required_argument, nullptr, Tone},
        {"utc-column", no_argument, nullptr, UtcColumn},
        {"start", required_argument, nullptr, Start},
        {"submit", no_argument, nullptr, Submit},
        {"help", no_argument, nullptr, Help},
        {"version", no_argument, nullptr, Version},
        {nullptr, 0, nullptr, 0},
    }};
    opterr = 0; // the messages below say it in the tool's own words
    int option = 0;
    while ((option = getopt_long(argc, argv, ":", Options.data(), nullptr)) != -1) {
        const std::string_view given = argv[optind - 1];
        switch (option) {
        case Csv:
            format = Format::Csv;
            break;
        case Json:
            format = Format::Json;
            break;
        case Table:
            format = Format::Table;
            break;
        case Transcript:
            format = Format::Transcript;
            break;
        case Wpm:
        case Tone: {
            const bool speed = option == Wpm;
            const auto number = speed ? numberIn(optarg, 10, 35) : numberIn(optarg, 150, 3500);
            if (!number) {
                complain("bad value '" + std::string(optarg) + "' for " +
                         (speed ? "--wpm: 10 to 35 words per minute" : "--tone: 150 to 3500 Hz"));
                print(stderr, Usage);
                return 2;
            }
            (speed ? hints.wpm : hints.toneHz) = *number;
            break;
        }
        case UtcColumn:
            csvTime = CsvTime::With;
            break;
        case Start: {
            std::string problem;
            start = parseStartTime(optarg, problem);
            if (!start) {
                complain("bad value for --start: " + terminalSafeText(problem));
                print(stderr, Usage);
                return 2;
            }
            break;
        }
        case Submit:
            submit = true;
            break;
        case Help:
            message = message.value_or(Usage);
            break;
        case Version:
            message = message.value_or("corvessa-decode " CORVESSA_VERSION "\n");
            break;
        case ':':
            complain("option '" + std::string(given) + "' needs a value");
            print(stderr, Usage);
            return 2;
        default: {
            // A known long option given a value it does not take comes back with its own code.
            const std::string name(given.substr(0, given.find('=')));
            complain(optopt >= Csv ? "option '" + name + "' takes no value"
                                   : "unknown option '" + name + "'");
            print(stderr, Usage);
            return 2;
        }
        }
    }
    std::vector<std::string> files(argv + optind, argv + argc);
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

    const auto writer = makeWriter(format, stdout, csvTime);
    TranscriptWriter transcript(stdout);
    Decoder decoder(writer.get(), format == Format::Transcript ? &transcript : nullptr, stdout);
    const bool progress = isatty(STDERR_FILENO) != 0;
    catchStopSignals();
    int status = 0;

    std::unique_ptr<SubmitRun> submission;
    if (submit) {
        std::string problem;
        const auto station =
            stationFromSettings(loadSettings(programFolder(), userConfigFolder()), problem);
        const auto queueFolder = userDataFolder();
        if (!station) {
            complain(terminalSafeText(problem));
            status = 1;
        } else if (queueFolder.empty()) {
            complain("no folder for the queue of frames to send (HOME is not set): nothing is "
                     "sent");
            status = 1;
        } else {
            submission = std::make_unique<SubmitRun>(*station, queueFolder);
            // What earlier runs left goes first.
            submission->forwarding.start();
            decoder.forwardTo(&submission->forwarding);
        }
    }
    bool startTaken = false;
    for (const auto &file : files) {
        if (decoder.outputFailed() || stopRequested.load())
            break;
        const bool isStdin = file == "-";
        const std::string name = isStdin ? "standard input" : file;
        if (isStdin && closed[0]) {
            complain("cannot read standard input: it is closed");
            status = 1;
            continue;
        }
        if (!isStdin && audio::isAudioFile(file)) {
            // The start of the recording: its SatNOGS name, or --start for one recording.
            const RecordingStart named = recordingStartFromName(file);
            std::optional<UtcTime> fileStart = named.time;
            if (!named.problem.empty())
                complain(terminalSafeText(named.problem));
            if (!fileStart && start) {
                if (startTaken)
                    complain("--start is the start of one recording: " + terminalSafeText(file) +
                             " has no time");
                else
                    fileStart = start;
                startTaken = true;
            }
            if (!fileStart && submission)
                complain(terminalSafeText(file) +
                         ": its start is not known (give --start or keep its SatNOGS name), so "
                         "its frames are not sent");
            decoder.startSound(file, fileStart);
            std::optional<ProgressBar> bar;
            if (progress)
                bar.emplace(stderr, file, terminalColumns(STDERR_FILENO));
            const SoundResult result = decodeSoundFile(
                file, hints, [&](const cw::Event &event) { decoder.heard(event); },
                [&](const SoundProgress &now) {
                    if (bar)
                        bar->show(now);
                },
                &stopRequested);
            bar.reset();
            if (!result.badSampleNote.empty())
                complain(file + ": " + result.badSampleNote);
            if (!result.hintNote.empty())
                complain(file + ": " + result.hintNote);
            if (!result.error.empty()) {
                complain(result.error);
                status = 1;
            }
            continue;
        }
        errno = 0;
        std::FILE *in = isStdin ? stdin : std::fopen(file.c_str(), "rb");
        const bool ok = in != nullptr && decoder.read(in);
        const int error = errno;
        if (!ok && !stopRequested.load()) {
            complain("cannot read " + name + ": " + std::strerror(error));
            status = 1;
        }
        if (in != nullptr && !isStdin)
            std::fclose(in);
    }
    // Stopped by a signal: what was decided is written; the rest of the input is not read.
    if (stopRequested.load()) {
        flushOutput(decoder.outputError());
        return 128 + stopSignal.load();
    }
    if (!decoder.outputFailed())
        decoder.finish();
    if (!flushOutput(decoder.outputError()))
        status = 1;
    if (submission && !submission->forwarding.finish())
        status = 1;
    return status;
}
