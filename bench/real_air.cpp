// Real recordings made off the air: the character error rate per window of known text, of the
// batch tool without hints, of the batch tool given tone and speed, and of multimon-ng tuned by
// hand, side by side in one run; per recording what the batch tool made of it. The figures are
// the tool's own: it is run as a user runs it, with --transcript.

#include "audio/audio_reader.h"
#include "bench/real_air/program_run.h"
#include "bench/real_air/text_table.h"
#include "bench/real_air/transcript_reading.h"
#include "bench/real_air/truth_file.h"
#include "bench/real_air/window_score.h"
#include "bench/sensitivity/multimon_runner.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/command_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Printed before the option table, with --help on stdout and after an error on stderr.
constexpr const char *Intro =
    "Usage: corvessa_real_air [OPTION ...] FOLDER TRUTH\n"
    "Character error rate per window of real recordings (TRUTH: tab-separated rows of file,\n"
    "start s, end s or '-', tone low Hz, tone high Hz, dit ms, text) for corvessa-decode without\n"
    "hints, corvessa-decode given the tone and speed, and multimon-ng tuned to them; and what\n"
    "corvessa-decode made of every recording in FOLDER.\n";

// What a recording's name ends with; the batch tool itself knows sound by content.
const std::set<std::string> SoundExtensions{".wav", ".flac", ".ogg", ".oga", ".mp3",
                                            ".aif", ".aiff", ".au",  ".caf"};

// The musts of the real-air figures.
constexpr double MaxErrorRate = 0.08;        // weighted, without hints
// Compared with the share of heard lines whose compacted text is a single character, over every
// recording.
constexpr double MaxSingleCharacters = 0.30; // share of `# heard:` lines of one character

// Filled from the command line; the Runner keeps a reference to it.
struct Options
{
    // The default is the path fixed when this program was built; --decoder replaces it and refuses
    // an empty path.
    std::string decoder = CORVESSA_DECODE_PROGRAM;
    bool markdown = false;
    bool verbose = false;
};

// One run of the batch tool on one recording.
struct Decoding
{
    // The exit status, output and error text of the run.
    realair::ProgramRun run;
    // What readTranscript made of the run's output.
    realair::Transcript transcript;
};

// Runs the batch tool and keeps each result by its full argument list, so the same request made in
// the window loop and in the recording loop starts the tool only once.
class Runner
{
public:
    // Only a reference is kept, so options must outlive the Runner, as both locals of main do.
    explicit Runner(const Options &options) : m_options(options) {}

    // The batch tool on `path`, with --tone and --wpm when given; each run once.
    const Decoding &decode(const fs::path &path, std::optional<double> toneHz = {},
                           std::optional<double> wpm = {})
    {
        // The argument list doubles as the key: the decoder's path, --transcript, then --tone and
        // --wpm when given, then the recording's path.
        std::vector<std::string> arguments{m_options.decoder, "--transcript"};
        if (toneHz)
            arguments.insert(arguments.end(), {"--tone", number(*toneHz)});
        if (wpm)
            arguments.insert(arguments.end(), {"--wpm", number(*wpm)});
        arguments.push_back(path.string());
        // A run is started only when no earlier run had exactly these arguments; later calls
        // return the stored one.
        auto found = m_runs.find(arguments);
        if (found == m_runs.end()) {
            Decoding decoding;
            decoding.run = realair::runProgram(arguments);
            decoding.transcript = realair::readTranscript(decoding.run.output, path.string());
            found = m_runs.emplace(arguments, std::move(decoding)).first;
        }
        return found->second;
    }

    // Every run made so far, with hints or without, which the musts at the end count.
    const std::map<std::vector<std::string>, Decoding> &runs() const { return m_runs; }

private:
    // One decimal: 16.66 becomes "16.7", so two hints that round alike share one run.
    static std::string number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return text;
    }

    // A reference to the options handed in.
    const Options &m_options;
    std::map<std::vector<std::string>, Decoding> m_runs;
};

// The sound of `path` from `startS` to `endS` as the project's reader gives it, for multimon-ng
// to hear the same samples; none when it cannot be read.
std::optional<siggen::Signal> windowSound(const fs::path &path, double startS, double endS)
{
    // The project's own reader is used so multimon-ng hears the samples the batch tool would; a
    // non-empty error gives no sound and the column stays n/a.
    audio::AudioReader reader(path.string());
    if (!reader.error().empty())
        return std::nullopt;
    siggen::Signal signal;
    signal.sampleRate = reader.sampleRate();
    std::vector<float> block;
    std::size_t position = 0;
    // A negative start is clamped to 0; for 2.5 s at 8000 Hz the first sample kept is 20000, and
    // an infinite end keeps every sample to the file's end.
    const auto first = static_cast<std::size_t>(std::max(startS, 0.0) * signal.sampleRate);
    const double last = endS * signal.sampleRate;
    // The whole file is read even past the window's end; samples outside it are only counted.
    while (reader.read(block)) {
        for (const float sample : block) {
            if (position >= first && static_cast<double>(position) < last)
                signal.samples.push_back(sample);
            ++position;
        }
    }
    return signal;
}

// A share of 0.0834 prints as "8.3 %".
std::string percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
    return text;
}

// A window without an end prints as "a.wav 12 s-end", one with an end as "a.wav 12-30 s".
std::string windowName(const realair::TruthWindow &window)
{
    char span[64];
    if (std::isinf(window.endS))
        std::snprintf(span, sizeof span, " %g s-end", window.startS);
    else
        std::snprintf(span, sizeof span, " %g-%g s", window.startS, window.endS);
    return window.file + span;
}

// The recordings of the folder by their names, and any file the truth names.
std::vector<std::string> recordingNames(const fs::path &folder,
                                        const std::vector<realair::TruthWindow> &windows)
{
    // A set keeps the names sorted and each once.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        // The extension is lowercased first, so ".WAV" counts as sound too.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && SoundExtensions.contains(extension))
            names.insert(entry.path().filename().string());
    }
    // Files the truth names are listed even when their extension is not in the list.
    for (const auto &window : windows)
        names.insert(window.file);
    return {names.begin(), names.end()};
}

// Markdown gives a list item; plain text pads the description and the figure into columns.
void printMust(bool markdown, const std::string &what, const std::string &measured, bool met)
{
    std::printf(markdown ? "- %s: %s, %s\n" : "  %-44s %-28s %s\n", what.c_str(), measured.c_str(),
                met ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    bool help = false;
    const std::vector<siggen::CommandOption> table{
        {"decoder", "PATH", "the batch tool to measure (the one built beside this program)",
         [&options](const std::string &path) {
             options.decoder = path;
             return !path.empty();
         }},
        {"markdown", "", "Markdown tables, for the README", siggen::switchOn(options.markdown)},
        {"verbose", "", "also print each window's text as heard beside its truth",
         siggen::switchOn(options.verbose)},
        {"help", "", "show this help", siggen::switchOn(help)},
    };
    std::vector<std::string> operands;
    std::string error;
    const bool parsed = siggen::parseCommandLine(argc, argv, table, operands, error);
    // Exactly two operands, the folder and the truth file, are needed; --help prints to stdout and
    // exits 0, anything else to stderr with status 2.
    if (help || !parsed || operands.size() != 2) {
        if (!help)
            std::fprintf(stderr, "corvessa_real_air: %s\n",
                         error.empty() ? "a folder and a truth file are needed" : error.c_str());
        std::fprintf(help ? stdout : stderr, "%s%s", Intro, siggen::optionHelp(table).c_str());
        return help ? 0 : 2;
    }
    const fs::path folder = operands[0];
    std::vector<realair::TruthWindow> windows;
    std::ifstream truthFile(operands[1]);
    // An unreadable file and a file that does not parse are told apart by the stream's state.
    if (!truthFile || !realair::readTruth(truthFile, windows, error)) {
        std::fprintf(stderr, "corvessa_real_air: %s: %s\n", operands[1].c_str(),
                     truthFile ? error.c_str() : "cannot be read");
        return 2;
    }
    std::error_code folderError;
    // The error_code form returns false instead of throwing when the folder does not exist.
    if (!fs::is_directory(folder, folderError)) {
        std::fprintf(stderr, "corvessa_real_air: %s: no folder\n", folder.c_str());
        return 2;
    }
    // Every file the truth names must exist before any run starts.
    for (const auto &window : windows) {
        if (!fs::is_regular_file(folder / window.file)) {
            std::fprintf(stderr, "corvessa_real_air: %s: not in %s\n", window.file.c_str(),
                         folder.c_str());
            return 2;
        }
    }
    // The batch tool must be executable before anything is decoded.
    if (access(options.decoder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "corvessa_real_air: %s: cannot be run\n", options.decoder.c_str());
        return 2;
    }

    const bool multimon = sensitivity::haveMultimon();
    const fs::path scratch =
        fs::temp_directory_path() / ("corvessa-real-air-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    Runner runner(options);

    std::printf("Decoder: %s\n\n", options.decoder.c_str());
    realair::TextTable windowTable(
        {"window", "characters", "Corvessa", "Corvessa, tone and speed", "multimon-ng tuned"});
    // Index 0 is the batch tool without hints, 1 with tone and speed, 2 multimon-ng.
    std::array<realair::WindowErrors, 3> totals{};
    // The multimon-ng column starts out unmeasured when the program is not found; any window
    // without a text for a column also marks that column n/a in the weighted row.
    std::array<bool, 3> measured{true, true, multimon};
    for (const auto &window : windows) {
        const fs::path path = folder / window.file;
        // Each recording is decoded whole; windowText keeps what was heard inside the window.
        const std::string plain = realair::windowText(runner.decode(path).transcript, window);
        const std::string hinted = realair::windowText(
            runner.decode(path, window.toneHz(), window.wpm()).transcript, window);
        std::optional<std::string> tuned;
        if (multimon) {
            // No sound from windowSound leaves tuned empty, which shows as n/a.
            if (const auto sound = windowSound(path, window.startS, window.endS))
                tuned = sensitivity::multimonBandText(*sound, window.lowHz, window.highHz,
                                                      window.wpm(), scratch);
        }
        // The characters column is filled from the scores below; it stays empty only when no
        // column produced a text.
        std::vector<std::string> row{windowName(window), ""};
        const std::array<std::optional<std::string>, 3> heard{plain, hinted, tuned};
        for (std::size_t i = 0; i < heard.size(); ++i) {
            if (!heard[i]) {
                row.emplace_back("n/a");
                measured[i] = false;
                continue;
            }
            const realair::WindowErrors errors = realair::windowErrors(*heard[i], window);
            // The character count comes from the window's truth, so it is the same for every
            // column.
            row[1] = std::to_string(errors.characters);
            row.push_back(percent(errors.rate()));
            // Errors and characters are summed over all windows for the weighted row, taken from
            // the sums rather than as a mean of the windows' rates.
            totals[i].errors += errors.errors;
            totals[i].characters += errors.characters;
        }
        windowTable.add(row);
        if (options.verbose) {
            std::printf("%s\n  truth:    %s\n  Corvessa: %s\n  hinted:   %s\n  multimon: %s\n",
                        windowName(window).c_str(), realair::compact(window.text).c_str(),
                        plain.c_str(), hinted.c_str(), tuned ? tuned->c_str() : "n/a");
        }
    }
    std::vector<std::string> totalRow{"weighted", std::to_string(totals[0].characters)};
    for (std::size_t i = 0; i < totals.size(); ++i)
        totalRow.push_back(measured[i] ? percent(totals[i].rate()) : "n/a");
    windowTable.add(totalRow);
    std::printf("%sCharacter error rate per window (edit distance over the truth's characters, "
                "blanks not counted, '?' matches any):\n\n%s\n",
                options.verbose ? "\n" : "", windowTable.text(options.markdown).c_str());

    realair::TextTable recordingTable({"recording (no hints)", "exit", "sound", "beacon lines",
                                       "doubtful", "heard lines", "single character"});
    int heardLines = 0;
    int singleLines = 0;
    // The same over the recordings with Morse to read, those the truth names.
    int morseLines = 0;
    int morseSingle = 0;
    std::set<std::string> withMorse;
    for (const auto &window : windows)
        withMorse.insert(window.file);
    for (const auto &name : recordingNames(folder, windows)) {
        // Uses the same arguments as the unhinted decode in the window loop, so a recording named
        // by the truth is not run twice.
        const Decoding &decoding = runner.decode(folder / name);
        const auto &transcript = decoding.transcript;
        // A heard piece counts as a single character when its compacted text has length 1.
        const auto single = std::count_if(transcript.texts.begin(), transcript.texts.end(),
                                          [](const realair::HeardPiece &piece) {
                                              return realair::compact(piece.text).size() == 1;
                                          });
        heardLines += static_cast<int>(transcript.texts.size());
        singleLines += static_cast<int>(single);
        if (withMorse.contains(name)) {
            morseLines += static_cast<int>(transcript.texts.size());
            morseSingle += static_cast<int>(single);
        }
        // A recording with no heard lines gets a share of 0 and shows "-".
        const double share =
            transcript.texts.empty()
                ? 0
                : static_cast<double>(single) / static_cast<double>(transcript.texts.size());
        recordingTable.add(
            {name, std::to_string(decoding.run.exitStatus), transcript.sound ? "yes" : "no",
             std::to_string(transcript.beacons.size()), std::to_string(transcript.doubtful),
             std::to_string(transcript.texts.size()),
             transcript.texts.empty() ? "-" : percent(share)});
        // A failed run's error text is passed on to stderr.
        if (decoding.run.exitStatus != 0 && !decoding.run.errors.empty())
            std::fprintf(stderr, "%s", decoding.run.errors.c_str());
    }
    std::printf("What the batch tool made of each recording without hints:\n\n%s\n",
                recordingTable.text(options.markdown).c_str());

    // Every run counts for the musts of the files, with hints or without.
    int runs = 0;
    int soundRuns = 0;
    std::size_t beacons = 0;
    int doubtful = 0;
    // Every run in the cache counts here, the hinted ones too.
    for (const auto &[arguments, decoding] : runner.runs()) {
        ++runs;
        // A run counts only when it exited with 0 and its transcript says it was taken as sound.
        soundRuns += decoding.run.exitStatus == 0 && decoding.transcript.sound;
        beacons += decoding.transcript.beacons.size();
        doubtful += decoding.transcript.doubtful;
    }
    // With no heard lines at all the share is 0, which meets the must.
    const double singleShare = heardLines > 0 ? static_cast<double>(singleLines) / heardLines : 0;
    char figure[96];
    std::printf(options.markdown ? "Musts:\n\n" : "Musts:\n");
    // Only the unhinted column is held to the error-rate must.
    printMust(options.markdown, "weighted error without hints <= 8 %", percent(totals[0].rate()),
              totals[0].rate() <= MaxErrorRate);
    std::snprintf(figure, sizeof figure, "%s (%d of %d)", percent(singleShare).c_str(), singleLines,
                  heardLines);
    printMust(options.markdown, "single-character heard lines <= 30 %", figure,
              singleShare <= MaxSingleCharacters);
    // Printed only when the recordings named by the truth heard any lines, which also keeps the
    // division off zero.
    if (morseLines > 0) {
        std::snprintf(figure, sizeof figure, "%s (%d of %d)",
                      percent(static_cast<double>(morseSingle) / morseLines).c_str(), morseSingle,
                      morseLines);
        std::printf("%sin the recordings with Morse in the truth: %s\n",
                    options.markdown ? "  - " : "    ", figure);
    }
    std::snprintf(figure, sizeof figure, "%d of %d runs", soundRuns, runs);
    printMust(options.markdown, "every file taken as sound, exit 0", figure, soundRuns == runs);
    std::snprintf(figure, sizeof figure, "%zu and %d", beacons, doubtful);
    // Off-air recordings are expected to give no beacon and no doubtful line in any run.
    printMust(options.markdown, "0 beacon and 0 doubtful lines", figure,
              beacons == 0 && doubtful == 0);
    // Both figures are printed side by side without a must attached.
    std::printf("%sGoal, no hint needed: %s without hints, %s given tone and speed\n",
                options.markdown ? "\n" : "", percent(totals[0].rate()).c_str(),
                percent(totals[1].rate()).c_str());

    // The scratch folder is removed only on this path; the error exits above return before it is
    // made.
    fs::remove_all(scratch);
    return 0;
}
