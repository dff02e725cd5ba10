/*
 * Turns long options into typed fields. Each CommandOption carries a closure that parses its text
 * and writes it through a reference, so the table must not outlive those targets. parseCommandLine
 * builds getopt_long's array from the table, giving row i the code FirstCode + i, so a returned
 * code leads straight back to its row and closure; the arguments that are not options are left as
 * operands. The setters reject partial or malformed numbers and leave their target unchanged when
 * they do. optionHelp formats the same table as aligned help lines.
 */
#include "tools/siggen/command_options.h"

#include <charconv>
#include <getopt.h>

namespace siggen {

namespace {

// Sets `value` only when the whole text is a number.
template <typename Number> bool parseWhole(const std::string &text, Number &value)
{
    // from_chars skips no leading whitespace and takes no '+', so " 20" and "+20" are rejected.
    // "20x" is rejected too, because `stop` lands before `end`.
    const char *end = text.data() + text.size();
    Number parsed{};
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end)
        return false;
    // Assigned only after every check passes, so a rejected text never leaves a partly parsed
    // value behind.
    value = parsed;
    return true;
}

// getopt_long returns short option characters, ':' and '?', all below 256, so a code from here up
// can only be a table row.
constexpr int FirstCode = 256; // above every short option character

// "MIN,MAX" (or one number for both) into two values, each times `scale`.
std::function<bool(const std::string &)> rangeInto(double &low, double &high, double scale)
{
    // Both ends are captured by reference and written only after both parse and are in order. With
    // scale 0.001, "40,100" gives 0.04 and 0.1 s and "50" gives 0.05 for both, while "100,40" and
    // "40," are rejected.
    return [&low, &high, scale](const std::string &text) {
        // With no comma, npos makes substr take the whole text and skips the second parse.
        const std::size_t comma = text.find(',');
        double first = 0;
        double second = 0;
        if (!parseWhole(text.substr(0, comma), first))
            return false;
        second = first;
        if (comma != std::string::npos && !parseWhole(text.substr(comma + 1), second))
            return false;
        if (second < first)
            return false;
        low = first * scale;
        high = second * scale;
        return true;
    };
}

} // namespace

std::function<bool(const std::string &)> numberInto(double &target)
{
    return [&target](const std::string &text) { return parseWhole(text, target); };
}

std::function<bool(const std::string &)> switchOn(bool &target)
{
    // The text is ignored; a switch is given no value by getopt_long.
    return [&target](const std::string &) {
        target = true;
        return true;
    };
}

// Same parse as numberInto but into an int, so "20.5" stops at the point and is rejected.
std::function<bool(const std::string &)> integerInto(int &target)
{
    return [&target](const std::string &text) { return parseWhole(text, target); };
}

std::function<bool(const std::string &)> seedInto(unsigned long long &target)
{
    // from_chars takes no minus sign for an unsigned type, so "-1" is rejected rather than
    // wrapped.
    return [&target](const std::string &text) { return parseWhole(text, target); };
}

std::function<bool(const std::string &)> numbersInto(std::vector<double> &target)
{
    // Parses into a local list first, so `target` is replaced only when every item parses. For
    // "10,0,-3" the tokens end at 2, 4 and 7 (the text's size), then `at` becomes 8 and the loop
    // ends. "1," yields an empty last token and fails, and so does "".
    return [&target](const std::string &text) {
        std::vector<double> numbers;
        for (std::size_t at = 0; at <= text.size();) {
            // find returns npos after the last comma; min clamps it to the text's end, so the last
            // token runs to the end.
            const std::size_t comma = std::min(text.find(',', at), text.size());
            double value = 0;
            if (!parseWhole(text.substr(at, comma - at), value))
                return false;
            numbers.push_back(value);
            at = comma + 1;
        }
        target = std::move(numbers);
        return true;
    };
}

std::vector<CommandOption> signalOptions(Options &options)
{
    // `value` is copied into the closure while `target` stays a reference, so a switch such as
    // --noise-only stores a fixed value into `options`.
    const auto set = [](auto &target, auto value) {
        return [&target, value](const std::string &) {
            target = value;
            return true;
        };
    };
    // Every closure writes into `options`. An option given twice applies in order, so the last one
    // wins, except --line, which appends.
    return {
        {"seed", "N", "random seed", seedInto(options.seed)},
        {"rate", "HZ", "sample rate", numberInto(options.sampleRate)},
        {"snr", "DB", "key-down tone over noise in 2,500 Hz", numberInto(options.snrDb)},
        {"no-noise", "", "no noise at all", set(options.noise, false)},
        {"amplitude", "A", "tone amplitude (0: tone and noise fit in full scale)",
         numberInto(options.amplitude)},
        {"wpm", "N", "speed, PARIS", numberInto(options.wpm)},
        {"gap-wpm", "N", "wide spacing: letter and word gaps as at this speed (0: as --wpm)",
         numberInto(options.gapWpm)},
        {"tone", "HZ", "tone", numberInto(options.toneHz)},
        {"drift", "HZ", "S-shaped drift from tone-HZ to tone+HZ over the file",
         numberInto(options.driftHalfSpanHz)},
        {"drift-rate", "HZ/S", "linear drift, zero at the middle of the file",
         numberInto(options.driftHzPerS)},
        {"fade", "DB", "fading depth", numberInto(options.fadeDepthDb)},
        {"fade-rate", "HZ", "fading cycles per second", numberInto(options.fadeRateHz)},
        {"nulls", "DB", "brief nulls of the tone this deep (0: none)",
         numberInto(options.nullDepthDb)},
        {"null-ms", "MIN,MAX", "length of the nulls (40,100)",
         rangeInto(options.nullMinS, options.nullMaxS, 0.001)},
        {"null-every", "MIN,MAX", "seconds from one null to the next (0.4,1)",
         rangeInto(options.nullEveryMinS, options.nullEveryMaxS, 1)},
        {"dropouts", "MS", "dropouts of digital zero, 30 ms to MS long, every 1-3 s (0: none)",
         [&options](const std::string &text) {
             double ms = 0;
             // Only the maximum is set here; dropoutMinS keeps its value unless --dropout-ms sets
             // it, and 0 leaves dropouts off. Negative lengths are refused.
             if (!parseWhole(text, ms) || ms < 0)
                 return false;
             options.dropoutMaxS = ms / 1000;
             return true;
         }},
        {"dropout-ms", "MIN,MAX", "length of the dropouts",
         rangeInto(options.dropoutMinS, options.dropoutMaxS, 0.001)},
        {"jitter", "F", "element length jitter, standard deviation as a fraction",
         numberInto(options.jitter)},
        {"weight", "W", "ratio of on to off lengths", numberInto(options.weight)},
        {"rise", "MS", "raised-cosine rise and fall time",
         [&options](const std::string &text) {
             double ms = 0;
             if (!parseWhole(text, ms))
                 return false;
             // Milliseconds on the command line, seconds in Options: "5" gives riseS 0.005.
             options.riseS = ms / 1000;
             return true;
         }},
        {"lead-in", "S", "silence before the first element", numberInto(options.leadInS)},
        {"tail", "S", "silence after the last element", numberInto(options.tailS)},
        {"lines", "N", "number of random beacon lines", integerInto(options.lineCount)},
        {"line", "TEXT", "send this line (repeatable) instead of random ones",
         [&options](const std::string &text) {
             options.lines.push_back(text);
             return true;
         }},
        {"no-pair-gaps", "", "no word gaps between the byte pairs",
         set(options.layout.pairGaps, false)},
        {"no-id-gap", "", "no word gap after the identifier",
         set(options.layout.identifierGap, false)},
        {"prefix", "TEXT", "sent before every line, e.g. \"DE ON01TR\"",
         [&options](const std::string &text) {
             options.layout.prefix = text;
             return true;
         }},
        {"separator", "S", "between lines: pause, bt (=) or ar (+)",
         [&options](const std::string &text) {
             // Any other spelling, upper case included, is a bad value.
             if (text == "pause")
                 options.layout.separator = Separator::LongPause;
             else if (text == "bt")
                 options.layout.separator = Separator::Break;
             else if (text == "ar")
                 options.layout.separator = Separator::EndOfMessage;
             else
                 return false;
             return true;
         }},
        {"pause", "S", "pause between lines", numberInto(options.layout.pauseS)},
        {"traffic", "", "ordinary Morse traffic instead of beacon lines (--line or random)",
         set(options.content, Content::Traffic)},
        {"noise-only", "", "noise only", set(options.content, Content::Noise)},
        {"duration", "S", "length of random traffic and of noise only",
         numberInto(options.durationS)},
    };
}

bool parseCommandLine(int argc, char **argv, std::span<const CommandOption> table,
                      std::vector<std::string> &operands, std::string &error)
{
    std::vector<option> longOptions;
    // One extra slot for the terminating entry that tells getopt_long where the array ends.
    longOptions.reserve(table.size() + 1);
    for (std::size_t i = 0; i < table.size(); ++i)
        longOptions.push_back({table[i].name.c_str(),
                               table[i].value.empty() ? no_argument : required_argument, nullptr,
                               FirstCode + static_cast<int>(i)});
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // Errors are reported through `error` rather than printed by getopt itself.
    opterr = 0;
    // With optind set to 0, GNU getopt reinitializes, so a second call parses from the start
    // again.
    optind = 0; // starts getopt afresh
    int code = 0;
    // The optstring has no short letters. Its leading ':' makes a missing value return ':' rather
    // than '?'.
    while ((code = getopt_long(argc, argv, ":", longOptions.data(), nullptr)) != -1) {
        // argv[optind - 1] is the argument just processed. Its part before '=' names the option in
        // messages, so "--wpm=x" shows as "--wpm".
        const std::string given = argv[optind - 1];
        const std::string name = given.substr(0, given.find('='));
        if (code == ':') {
            error = name + " needs a value";
            return false;
        }
        if (code < FirstCode) {
            // Any other code here is '?'. An optopt at or above FirstCode means a known switch was
            // given "=value"; otherwise the option is not in the table.
            error = optopt >= FirstCode ? name + " takes no value" : "unknown option " + name;
            return false;
        }
        // Subtracting FirstCode recovers the row index assigned above.
        const CommandOption &entry = table[static_cast<std::size_t>(code - FirstCode)];
        // Switches have no optarg, so their closures receive an empty string.
        const std::string value = optarg != nullptr ? optarg : "";
        if (!entry.apply(value)) {
            error = "bad value '" + value + "' for --" + entry.name;
            return false;
        }
    }
    // After the loop, optind points past the options (and past "--" if given), so the remaining
    // arguments are the operands, in order.
    operands.assign(argv + optind, argv + argc);
    return true;
}

std::string optionHelp(std::span<const CommandOption> table)
{
    std::string help;
    for (const auto &entry : table) {
        std::string left = "  --" + entry.name;
        if (!entry.value.empty())
            left += " " + entry.value;
        // Pads the name column to 22 characters and always leaves at least one space: "  --wpm N"
        // (9) grows to 22, while "  --null-every MIN,MAX" (22) grows to 23.
        left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
        help += left + entry.help + "\n";
    }
    return help;
}

} // namespace siggen
