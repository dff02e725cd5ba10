/*
 * Tests the siggen command-line parser against the option table that signalOptions builds over an
 * Options object. Each case builds an argv with a program name and a terminating null, parses it,
 * and checks the result, wpm, and either the operands or the exact error text. A second test
 * covers the comma-separated number parser and the separator option's name lookup.
 */
#include "tools/siggen/command_options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace siggen {
namespace {

struct CommandCase
{
    const char *name;
    std::vector<std::string> arguments;
    bool parsed;
    double wpm;                        // Options::wpm afterwards
    std::vector<std::string> operands; // when parsed
    std::string error;                 // when not
};

// Prints only the case name, so failing parameters show up readably in gtest output.
void PrintTo(const CommandCase &row, std::ostream *out)
{
    *out << row.name;
}

class CommandLineTest : public testing::TestWithParam<CommandCase>
{
};

// The usual forms work, and a bad or missing value is an error, never an abort.
TEST_P(CommandLineTest, ParsesTheUsualForms)
{
    const auto &row = GetParam();
    Options options;
    // The table's entries write into options, which is why options.wpm can be checked after
    // parsing.
    const auto table = signalOptions(options);
    std::vector<std::string> words{"program"};
    words.insert(words.end(), row.arguments.begin(), row.arguments.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> operands;
    std::string error;
    EXPECT_EQ(parseCommandLine(static_cast<int>(words.size()), argv.data(), table, operands, error),
              row.parsed)
        << error;
    // Every failing case expects wpm to stay at 20, so a rejected value or argument must leave the
    // option unchanged.
    EXPECT_EQ(options.wpm, row.wpm);
    if (row.parsed)
        EXPECT_EQ(operands, row.operands);
    else
        EXPECT_EQ(error, row.error);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineTest,
    testing::Values(
        CommandCase{"Equals", {"--wpm=25", "out.wav"}, true, 25, {"out.wav"}, ""},
        CommandCase{"NextArgument", {"out.wav", "--wpm", "25"}, true, 25, {"out.wav"}, ""},
        CommandCase{"DashesEndOptions", {"--", "--wpm"}, true, 20, {"--wpm"}, ""},
        CommandCase{"NotANumber", {"--wpm", "x"}, false, 20, {}, "bad value 'x' for --wpm"},
        CommandCase{"TrailingJunk", {"--wpm=25x"}, false, 20, {}, "bad value '25x' for --wpm"},
        CommandCase{"MissingValue", {"--wpm"}, false, 20, {}, "--wpm needs a value"},
        CommandCase{"ValueToASwitch", {"--no-noise=1"}, false, 20, {}, "--no-noise takes no value"},
        CommandCase{"Unknown", {"--speed", "25"}, false, 20, {}, "unknown option --speed"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(CommandLineTest, ListsAndSeparators)
{
    std::vector<double> list;
    EXPECT_TRUE(numbersInto(list)("10,-3.5,0"));
    EXPECT_EQ(list, (std::vector<double>{10, -3.5, 0}));
    // An empty item between commas makes the whole list fail to parse.
    EXPECT_FALSE(numbersInto(list)("10,,0"));
    Options options;
    const auto table = signalOptions(options);
    const auto separator = std::find_if(
        table.begin(), table.end(), [](const auto &entry) { return entry.name == "separator"; });
    ASSERT_NE(separator, table.end());
    // "ar" is accepted as a name for Separator::EndOfMessage, while "slash" is not a known name.
    EXPECT_TRUE(separator->apply("ar"));
    EXPECT_EQ(options.layout.separator, Separator::EndOfMessage);
    EXPECT_FALSE(separator->apply("slash"));
}

} // namespace
} // namespace siggen
