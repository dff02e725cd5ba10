#pragma once

// Runs corvessa-decode as a process in a folder of its own, for the batch tool's tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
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
        return runShell("TOOL " + arguments + " <stdin >stdout 2>stderr");
    }

    // Runs a shell command in the test folder, TOOL standing for the tool; what it writes to
    // the files stdout and stderr there is the result.
    Result runShell(std::string command) const
    {
        fs::remove(m_folder / "stdout");
        fs::remove(m_folder / "stderr");
        for (auto at = command.find("TOOL"); at != std::string::npos;
             at = command.find("TOOL", at + 1))
            command.replace(at, 4, "'" DECODE_TOOL "'");
        command = "cd '" + m_folder.string() + "' && " + command;
        const int status = std::system(command.c_str());
        return {readFile(m_folder / "stdout"), readFile(m_folder / "stderr"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    fs::path m_folder;
};

} // namespace
