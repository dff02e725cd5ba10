/*
 * Runs the built corvessa-decode as a child process through DecodeToolTest and checks its standard
 * output, error output and exit status together. Input is fed as files written into the per-test
 * temporary folder, as standard input, or through a shell command that redirects or closes
 * streams. Plain tests cover the CSV, JSON-lines and table formats, joining several inputs, and
 * unreadable files. Three parameterised suites cover option parsing, text encodings shared with
 * the window's fixtures, and special or closed streams.
 */
#include "tests/cli/decode_tool_fixture.h"
#include "tests/common/encoded_texts.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

namespace fixtures = corvessa::fixtures;

// The CSV header comes first in every CSV result, even when no frame is found, as the NullDevice
// and empty-input cases show.
constexpr std::string_view Header =
    "frame,identifier,obc_mode,bat_voltage_v,bat_current_ma,"
    "current_3v3_ma,current_5v_ma,comm_temp_c,eps_temp_c,bat_temp_c\n";

TEST_F(DecodeToolTest, CsvFromEveryKindOfLineEnd)
{
    // The input mixes CRLF, a bare CR and LF endings, lowercase spaced hex, and an identifier
    // holding a comma and a quote. It ends with an unterminated line one digit past a whole frame,
    // and that line adds no row, so only three rows are expected.
    const auto result = run("", "noise\r\non01tr 00 a0 7f 28 14 6e 70 78\rON02TR0201FF000000003D\n"
                                "ON0,\"X01FF00FFFF00FFFF\r\nON01TR00A07F28146E70781");
    EXPECT_EQ(result.status, 0) << result.err;
    // The lowercase identifier comes out upper-cased, and the identifier ON0,"X is quoted with its
    // inner quote doubled, as CSV requires.
    EXPECT_EQ(result.out, std::string(Header) +
                              "1,ON01TR,0,11,0,1000,500,12.5,13,15\n"
                              "2,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n"
                              "3,\"ON0,\"\"X\",1,15.75,-1000,6375,6375,-15,48.75,48.75\n");
}

TEST_F(DecodeToolTest, FilesAreReadInOrderAsOneText)
{
    // The file a.log ends inside a frame, and b.log holds the rest of it.
    write("a.log", "ON01TR00A07F28146E7078\nON01TR00");
    write("b.log", "A07F28146E7078\n");
    // Standard input ("-") lies between the two halves, so the joined text reads ON01TR00 then
    // ON02TR00A07F28146E7078 on one line, which gives no row. Only a.log's first line decodes,
    // exactly as in the hand-concatenated text.
    const auto joined = run("a.log - b.log", "ON02TR00A07F28146E7078\n");
    const auto concatenated = run("", "ON01TR00A07F28146E7078\nON01TR00ON02TR00A07F28146E7078\n"
                                      "A07F28146E7078\n");
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.out, concatenated.out);
    EXPECT_EQ(joined.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n");
}

TEST_F(DecodeToolTest, JsonLines)
{
    // Mode byte 06 on ON03TR gives a mode name but no satellite, and mode 03 on ON01TR gives a
    // satellite but no mode name. The noise line gives no object.
    const auto result = run("--json", "ON03TR06A07F28146E7078\nON01TR03A07F28146E7078\nnoise\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line))
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2U);
    EXPECT_EQ(objects[0]["frame"], 1);
    EXPECT_EQ(objects[0]["identifier"], "ON03TR");
    EXPECT_TRUE(objects[0]["satellite"].is_null());
    EXPECT_EQ(objects[0]["obc_mode_name"], "SAFE");
    EXPECT_EQ(objects[1]["satellite"], "BeEagleSAT (ON01TR)");
    EXPECT_TRUE(objects[1]["obc_mode_name"].is_null());
    EXPECT_EQ(objects[1]["obc_mode"], 3.0);
    EXPECT_EQ(objects[1]["bat_voltage_v"], 11.0);
    EXPECT_EQ(objects[1]["bat_temp_c"], 15.0);
    // Each object has exactly twelve keys, so this catches any field added or dropped.
    EXPECT_EQ(objects[1].size(), 12U);
}

TEST_F(DecodeToolTest, TableForPeople)
{
    // The table prints one decimal, so 3.05 shows as 3.1 and 0.25 as 0.3. The satellite footer
    // here names ON01TR even though ON02TR comes first.
    const auto result = run("--table", "ON02TR0201FF000000003D\nON01TR00007F28146E7078\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Frame  Identifier  OBC Mode  Bat Voltage [V]  Bat Curr [mA]  3.3V Curr [mA]  "
              "5V Curr [mA]  COMM Temp [C]  EPS Temp [C]  Bat Temp [C]\n"
              "    1  ON02TR          NORM              3.1         1007.9             0.0"
              "           0.0          -15.0         -15.0           0.3\n"
              "    2  ON01TR          LEOP              3.0            0.0          1000.0"
              "         500.0           12.5          13.0          15.0\n"
              "Satellite: BeEagleSAT (ON01TR)\n");
}

TEST_F(DecodeToolTest, NoBeaconLine)
{
    // An identifier with no data bytes gives no row, but the heading and the "Satellite: none"
    // footer are still printed.
    EXPECT_EQ(run("--table", "ON03TR\n").out,
              "Frame  Identifier  OBC Mode  Bat Voltage [V]  Bat Curr [mA]  3.3V Curr [mA]  "
              "5V Curr [mA]  COMM Temp [C]  EPS Temp [C]  Bat Temp [C]\n"
              "Satellite: none\n");
    // Empty input still succeeds and prints only the CSV header.
    const auto csv = run("--csv", "");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, Header);
}

TEST_F(DecodeToolTest, UnreadableFileIsReportedAndTheOthersStillRead)
{
    write("good.log", "ON01TR00A07F28146E7078\n");
    fs::create_directory(m_folder / "folder.log");
    // A missing file and a directory are each reported in order, and good.log between them is
    // still decoded. Any such failure makes the exit status 1.
    const auto result = run("missing.log good.log folder.log");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n");
    EXPECT_EQ(result.err, "corvessa-decode: cannot read missing.log: No such file or directory\n"
                          "corvessa-decode: cannot read folder.log: Is a directory\n");
}

// Options parsed the usual way: a value after '=' or as the next argument, options after the
// files, "--" ending them; a bad or missing value is refused with exit status 2.
struct OptionCase
{
    const char *name;
    const char *arguments;
    int status;
    // An empty message means the error output must be entirely empty, which the test checks by the
    // first character.
    const char *message; // in the error output; empty: none
};

// Lets googletest show a failing row by its arguments.
std::ostream &operator<<(std::ostream &out, const OptionCase &row)
{
    return out << row.arguments;
}

class OptionTest : public DecodeToolTest, public testing::WithParamInterface<OptionCase>
{
};

TEST_P(OptionTest, ParsedTheUsualWay)
{
    write("pass.log", "ON01TR 00 A0 7F 28 14 6E 70 78\n");
    // A file literally named --table lets the DashesEndOptions row prove that after "--" the name
    // is read as a file.
    write("--table", "ON02TR 00 A0 7F 28 14 6E 70 78\n");
    const auto &row = GetParam();
    const auto result = run(row.arguments);
    EXPECT_EQ(result.status, row.status) << result.err;
    if (*row.message == '\0')
        EXPECT_EQ(result.err, "");
    else
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
}

// The first field of each row becomes the test name suffix. The wpm bounds are 8 and 40, accepted
// whether the option comes before or after the file and when it is repeated, while 60 is refused.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    testing::Values(OptionCase{"ValueAfterEquals", "--wpm=20 --tone=800 pass.log", 0, ""},
                    OptionCase{"ValueNext", "--wpm 20 --tone 800 pass.log", 0, ""},
                    OptionCase{"AfterTheFile", "pass.log --table", 0, ""},
                    OptionCase{"DashesEndOptions", "-- --table", 0, ""},
                    OptionCase{"NotANumber", "--wpm x pass.log", 2, "bad value 'x' for --wpm"},
                    OptionCase{"NumberAndJunk", "--tone=800Hz pass.log", 2,
                               "bad value '800Hz' for --tone"},
                    OptionCase{"SlowestAndFastest", "--wpm=8 pass.log --wpm 40", 0, ""},
                    OptionCase{"OutOfRange", "--wpm=60 pass.log", 2, "8 to 40"},
                    OptionCase{"MissingValue", "pass.log --wpm", 2, "'--wpm' needs a value"},
                    OptionCase{"ValueToASwitch", "--csv=yes pass.log", 2, "'--csv' takes no value"},
                    OptionCase{"UnknownShort", "-x pass.log", 2, "unknown option '-x'"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(DecodeToolTest, OptionsAndExitStatus)
{
    // An unknown option writes nothing to standard output and puts the usage text on the error
    // output, with status 2.
    const auto bad = run("--yaml");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("unknown option '--yaml'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Usage: corvessa-decode"), std::string::npos) << bad.err;

    const auto version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvessa-decode 0.2\n");

    const auto help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--table"), std::string::npos);

    // After "--" a name that looks like an option is a file.
    write("--json", "ON01TR00A07F28146E7078\n");
    const auto file = run("-- --json");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n");
}

TEST_F(DecodeToolTest, WriteErrorIsNotSuccess)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Every write to /dev/full fails with "No space left on device", so status 1 shows the tool
    // checks its output. Error output is discarded here.
    const std::string command = "'" DECODE_TOOL "' '" SAMPLE_LOG "' >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(DecodeToolTest, SampleLogInEveryFormat)
{
    for (const char *format : {"--csv", "--json", "--table"}) {
        // SAMPLE_LOG and DECODE_TOOL are pasted in as string literals inside single quotes, so a
        // path holding a quote would break the shell command.
        const auto result = run(std::string(format) + " '" SAMPLE_LOG "'");
        EXPECT_EQ(result.status, 0) << format << result.err;
        EXPECT_NE(result.out.find("ON02TR"), std::string::npos) << format;
    }
    const auto table = run("--table '" SAMPLE_LOG "'").out;
    EXPECT_TRUE(table.ends_with("\nSatellite: DAVURAVA (ON02TR)\n")) << table;
}

constexpr std::string_view TableHeading =
    "Frame  Identifier  OBC Mode  Bat Voltage [V]  Bat Curr [mA]  3.3V Curr [mA]  "
    "5V Curr [mA]  COMM Temp [C]  EPS Temp [C]  Bat Temp [C]\n";
constexpr std::string_view GoodLine = "ON01TR00A07F28146E7078\n";
constexpr std::string_view GoodRow = "1,ON01TR,0,11,0,1000,500,12.5,13,15\n";
constexpr std::string_view GoodTableRow =
    "    1  ON01TR          LEOP             11.0            0.0          1000.0"
    "         500.0           12.5          13.0          15.0\n";

// The same files as the window's tests open, with the same frames expected.
class EncodedTextTest : public DecodeToolTest,
                        public testing::WithParamInterface<fixtures::EncodedText>
{
};

TEST_P(EncodedTextTest, SameFramesAsTheWindow)
{
    const auto &text = GetParam();
    write("pass.log", text.bytes);
    const auto expected = std::string(Header) + text.csvRows;
    // Each text is decoded once as a named file with empty standard input, and once from standard
    // input with no arguments. Both must give the fixture's rows.
    for (const auto &[arguments, input] :
         {std::pair<std::string, std::string>{"pass.log", ""}, {"", text.bytes}}) {
        const auto result = run(arguments, input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected) << (input.empty() ? "as a file" : "on standard input");
    }
}

// googletest test names accept only letters, digits and underscores, so any other character in the
// fixture name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Encodings, EncodedTextTest, testing::ValuesIn(fixtures::encodedTexts()),
                         [](const testing::TestParamInfo<fixtures::EncodedText> &row) {
                             std::string name = row.param.name;
                             for (char &c : name) {
                                 // The char is cast to unsigned char because std::isalnum on a
                                 // negative char value is undefined.
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0)
                                     c = '_';
                             }
                             return name;
                         });

TEST_F(DecodeToolTest, EachInputHasItsOwnEncoding)
{
    using fixtures::Encoding;
    // Each input carries its own byte order mark: UTF-16LE in a.log, UTF-32BE on standard input
    // and UTF-8 in b.log. The rows must come out in argument order a, stdin, b.
    write("a.log", fixtures::byteOrderMark(Encoding::Utf16Le) +
                       fixtures::encode(U"ON01TR00A07F28146E7078\r\n", Encoding::Utf16Le));
    write("b.log", "\xEF\xBB\xBFON02TR0201FF000000003D\n");
    const auto result =
        run("a.log - b.log", fixtures::byteOrderMark(Encoding::Utf32Be) +
                                 fixtures::encode(U"ON01TR00A07F28146E7078\n", Encoding::Utf32Be));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n" +
                              "2,ON01TR,0,11,0,1000,500,12.5,13,15\n" +
                              "3,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n");
}

TEST_F(DecodeToolTest, ControlCharactersAreEscapedOnlyInTheTable)
{
    // ESC starts terminal commands; U+0085 moves to the next line on some terminals.
    const std::string line = "on0\x1B\u0085[ 00 a0 7f 28 14 6e 70 78\n";
    EXPECT_EQ(run("--table", line).out,
              std::string(TableHeading) +
                  "    1  ON0\\x1B\\u0085[      LEOP             11.0            0.0          "
                  "1000.0         500.0           12.5          13.0          15.0\n"
                  "Satellite: none\n");
    // CSV and JSON keep the raw characters unchanged.
    EXPECT_EQ(run("--csv", line).out,
              std::string(Header) + "1,ON0\x1B\u0085[,0,11,0,1000,500,12.5,13,15\n");
    const auto json = nlohmann::json::parse(run("--json", line).out);
    EXPECT_EQ(json["identifier"], "ON0\x1B\u0085[");
}

struct StreamCase
{
    const char *name;
    std::string command;
    int status;
    std::string out;
    std::string err;
};

// Makes googletest print a row as its shell command instead of dumping the struct's bytes.
void PrintTo(const StreamCase &row, std::ostream *out)
{
    *out << row.command;
}

class SpecialStreamTest : public DecodeToolTest, public testing::WithParamInterface<StreamCase>
{
};

// Special files and closed or full standard streams: each ends in a clear status and message,
// the output is whole or nothing, and memory stays flat on endless input.
TEST_P(SpecialStreamTest, EndsClearly)
{
    const auto &row = GetParam();
    write("good.log", GoodLine);
    // TOOL in the command is replaced by the quoted tool path, and the command runs in the test
    // folder. Missing stdout or stderr files read as empty text.
    const auto result = runShell(row.command);
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);

    rusage usage{};
    // RUSAGE_CHILDREN reports the largest resident size among all children this process has waited
    // for so far, including earlier tests and the shell. On Linux ru_maxrss is in kilobytes, so
    // the limit is 64 MB.
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    // Far below the 100 MB that the endless inputs feed; room for sanitizer builds.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak kilobytes of a child";
}

const std::string ClosedOutput =
    "corvessa-decode: cannot write output: standard output is closed\n";
const std::string FullOutput = "corvessa-decode: cannot write output: No space left on device\n";
const std::string EmptyTable = std::string(TableHeading) + "Satellite: none\n";
const std::string GoodTable =
    std::string(TableHeading) + std::string(GoodTableRow) + "Satellite: BeEagleSAT (ON01TR)\n";

// With closed or full output the tool writes nothing and exits 1. Closed input fails only when it
// is actually read, so ClosedInputUnused succeeds. A closed error stream still gives status 1 and
// the full table. Fifo starts its writer in the background so that opening the fifo does not block
// the shell. 100 MB of zero bytes, plain or after a UTF-16LE mark, give no rows and status 0.
INSTANTIATE_TEST_SUITE_P(
    Streams, SpecialStreamTest,
    testing::Values(
        StreamCase{"TableToClosedOutput", "TOOL --table good.log >&- 2>stderr", 1, "",
                   ClosedOutput},
        StreamCase{"CsvToClosedOutput", "TOOL good.log >&- 2>stderr", 1, "", ClosedOutput},
        StreamCase{"VersionToClosedOutput", "TOOL --version >&- 2>stderr", 1, "", ClosedOutput},
        StreamCase{"HelpToFullDevice", "TOOL --help >/dev/full 2>stderr", 1, "", FullOutput},
        StreamCase{"VersionToFullDevice", "TOOL --version >/dev/full 2>stderr", 1, "", FullOutput},
        StreamCase{"TableToFullDevice", "TOOL --table good.log >/dev/full 2>stderr", 1, "",
                   FullOutput},
        StreamCase{"ClosedInput", "TOOL --table <&- >stdout 2>stderr", 1, EmptyTable,
                   "corvessa-decode: cannot read standard input: it is closed\n"},
        StreamCase{"ClosedInputUnused", "TOOL --table good.log <&- >stdout 2>stderr", 0, GoodTable,
                   ""},
        StreamCase{"ClosedErrorStream", "TOOL --table missing.log good.log 2>&- >stdout", 1,
                   GoodTable, ""},
        StreamCase{"NullDevice", "TOOL /dev/null >stdout 2>stderr", 0, std::string(Header), ""},
        StreamCase{"Fifo", "mkfifo fifo && { cat good.log >fifo & } && TOOL fifo >stdout 2>stderr",
                   0, std::string(Header) + std::string(GoodRow), ""},
        StreamCase{"EndlessZerosCut", "head -c 100000000 /dev/zero | TOOL --table >stdout 2>stderr",
                   0, EmptyTable, ""},
        StreamCase{"EndlessUtf16ZerosCut",
                   "{ printf '\\377\\376'; head -c 100000000 /dev/zero; } | TOOL >stdout 2>stderr",
                   0, std::string(Header), ""},
        StreamCase{"Directory", "mkdir folder && TOOL --table folder >stdout 2>stderr", 1,
                   EmptyTable, "corvessa-decode: cannot read folder: Is a directory\n"}),
    [](const testing::TestParamInfo<StreamCase> &row) { return std::string(row.param.name); });

} // namespace
