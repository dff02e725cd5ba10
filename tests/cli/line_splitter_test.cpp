/*
 * Checks LineSplitter, which takes bytes in chunks of any size and calls back once per line, with
 * finish handing over a last line that has no line end. The tables pin down which characters end a
 * line, which characters are removed, how broken UTF-8 and comment lines are kept, and what
 * happens to lines longer than MaxLineBytes. Every case is run at every chunk size, so a CR LF or
 * a multi-byte character split across two feeds must give the same lines as one feed.
 */
#include "cli/line_splitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvessa {
namespace {

// Feeds the input cut into chunks of every size from 1 up; the lines must not depend on the cut.
std::vector<std::string> split(std::string_view input, std::size_t chunk)
{
    // finish is required: "a b" has no line end and only appears through it.
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
    // The largest chunk, size + 1, feeds the whole input at once; empty input reaches finish
    // without any feed.
    for (std::size_t at = 0; at < input.size(); at += chunk)
        splitter.feed(input.substr(at, chunk), onLine);
    splitter.finish(onLine);
    return lines;
}

TEST(LineSplitterTest, EveryLineEndAndAnyChunking)
{
    // Expected behavior: CR, LF, CR LF, U+2029, U+FDD0 and U+FDD1 end a line, U+2028 and U+FDD2 do
    // not, and blanks are removed except in comments. Text after the last line end forms a line,
    // but a line end at the very end adds no empty one.
    const struct
    {
        std::string_view input;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a b", {"ab"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\r\nb\n\n", {"a", "", "b", ""}},
        {"\r\n", {""}},
        {"   \n", {""}},
        {"a\u2029b\uFDD0c\uFDD1d\u2029", {"a", "b", "c", "d"}},
        {"a\r\u2029\nb", {"a", "", "", "b"}},
        {"a\u2028b\uFDD2", {"a", "b\uFDD2"}},
        {"a\xE2\x80x\xEF\xB7\x92\xE2\xE2\x80\xA9", {"a\xE2\x80x\xEF\xB7\x92\xE2"}},
        {"a \xEF\xB7", {"a\xEF\xB7"}},
        // A blank between bytes that are no character keeps them apart.
        {"\xE2 \x80\xA9 \xC3  \xA4 x", {"\xE2 \x80\xA9 \xC3 \xA4 x"}},
        {"\xC3\xA4 b \xC3\xA4", {"\xC3\xA4 b\xC3\xA4"}},
        // A comment keeps its blanks: its start may give the next line's time.
        {"  # 2017-06-03 09:12:00 UTC\nON01TR 00", {"# 2017-06-03 09:12:00 UTC", "ON01TR00"}},
    };
    for (const auto &[input, lines] : cases) {
        // Every chunk size from one byte up to past the end.
        for (std::size_t chunk = 1; chunk <= input.size() + 1; ++chunk)
            EXPECT_EQ(split(input, chunk), lines) << "input '" << input << "' chunk " << chunk;
    }
}

TEST(LineSplitterTest, LongLinesAreDroppedUnlessTheyAreBlanks)
{
    // A megabyte of blanks in the middle of a line does not make it too long, because blanks are
    // removed before the length counts.
    const std::string blanks(1 << 20, ' ');
    // One byte over the limit drops the line, also at finish; exactly MaxLineBytes is kept.
    const std::string longLine(LineSplitter::MaxLineBytes + 1, 'x');
    const std::string input = "ON01TR" + blanks + "00A07F28146E7078\n" + longLine + "\n" +
                              std::string(LineSplitter::MaxLineBytes, 'y') + "\n" + longLine;
    EXPECT_EQ(split(input, 4096),
              (std::vector<std::string>{"ON01TR00A07F28146E7078",
                                        std::string(LineSplitter::MaxLineBytes, 'y')}));
}

TEST(LineSplitterTest, LongCommentsAreCut)
{
    // A comment keeps its blanks, so it goes past the limit; it is cut to MaxLineBytes rather than
    // dropped, and the trailing x is lost.
    const std::string comment = "# 2017-06-03 09:12:00 UTC" + std::string(1 << 20, ' ') + "x";
    EXPECT_EQ(split(comment + "\nab", 4096),
              (std::vector<std::string>{comment.substr(0, LineSplitter::MaxLineBytes), "ab"}));
}

} // namespace
} // namespace corvessa
