#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Result
{
    std::string out;
    std::string err;
    int status = -1;
};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DecodeToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "corvessa-decode-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path write(const std::string &name, std::string_view content) const
    {
        std::ofstream(m_folder / name, std::ios::binary) << content;
        return m_folder / name;
    }

    // Runs the tool in the test folder with the given arguments and standard input.
    Result run(const std::string &arguments, std::string_view input = {}) const
    {
        write("stdin", input);
        const std::string command = "cd '" + m_folder.string() + "' && '" DECODE_TOOL "' " +
                                    arguments + " <stdin >stdout 2>stderr";
        const int status = std::system(command.c_str());
        return {readFile(m_folder / "stdout"), readFile(m_folder / "stderr"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    fs::path m_folder;
};

constexpr std::string_view Header =
    "frame,identifier,obc_mode,bat_voltage_v,bat_current_ma,"
    "current_3v3_ma,current_5v_ma,comm_temp_c,eps_temp_c,bat_temp_c\n";

TEST_F(DecodeToolTest, CsvFromEveryKindOfLineEnd)
{
    const auto result = run("", "noise\r\non01tr 00 a0 7f 28 14 6e 70 78\rON02TR0201FF000000003D\n"
                                "ON0,\"X01FF00FFFF00FFFF\r\nON01TR00A07F28146E70781");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(Header) +
                              "1,ON01TR,0,11,0,1000,500,12.5,13,15\n"
                              "2,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n"
                              "3,\"ON0,\"\"X\",1,15.75,-1000,6375,6375,-15,48.75,48.75\n");
}

TEST_F(DecodeToolTest, FilesAreReadInOrderAsOneText)
{
    write("a.log", "ON01TR00A07F28146E7078\nON01TR00");
    write("b.log", "A07F28146E7078\n");
    const auto joined = run("a.log - b.log", "ON02TR00A07F28146E7078\n");
    const auto concatenated = run("", "ON01TR00A07F28146E7078\nON01TR00ON02TR00A07F28146E7078\n"
                                      "A07F28146E7078\n");
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.out, concatenated.out);
    EXPECT_EQ(joined.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n");
}

TEST_F(DecodeToolTest, JsonLines)
{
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
    EXPECT_EQ(objects[1].size(), 12U);
}

TEST_F(DecodeToolTest, TableForPeople)
{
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
    EXPECT_EQ(run("--table", "ON03TR\n").out,
              "Frame  Identifier  OBC Mode  Bat Voltage [V]  Bat Curr [mA]  3.3V Curr [mA]  "
              "5V Curr [mA]  COMM Temp [C]  EPS Temp [C]  Bat Temp [C]\n"
              "Satellite: none\n");
    const auto csv = run("--csv", "");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, Header);
}

TEST_F(DecodeToolTest, UnreadableFileIsReportedAndTheOthersStillRead)
{
    write("good.log", "ON01TR00A07F28146E7078\n");
    fs::create_directory(m_folder / "folder.log");
    const auto result = run("missing.log good.log folder.log");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n");
    EXPECT_EQ(result.err, "corvessa-decode: cannot read missing.log: No such file or directory\n"
                          "corvessa-decode: cannot read folder.log: Is a directory\n");
}

TEST_F(DecodeToolTest, OptionsAndExitStatus)
{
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
    const std::string command = "'" DECODE_TOOL "' '" SAMPLE_LOG "' >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(DecodeToolTest, SampleLogInEveryFormat)
{
    for (const char *format : {"--csv", "--json", "--table"}) {
        const auto result = run(std::string(format) + " '" SAMPLE_LOG "'");
        EXPECT_EQ(result.status, 0) << format << result.err;
        EXPECT_NE(result.out.find("ON02TR"), std::string::npos) << format;
    }
    const auto table = run("--table '" SAMPLE_LOG "'").out;
    EXPECT_TRUE(table.ends_with("\nSatellite: DAVURAVA (ON02TR)\n")) << table;
}

} // namespace
