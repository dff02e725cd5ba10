/*
 * Checks appendFrameCsv, which appends to a string an optional header and then one row per frame,
 * numbered from a given start. The identifier is quoted when needed, and a UTC column can be added
 * last. Frames come from decodeBeaconText, so decoding and formatting are tested together.
 */
#include "decoder/beacon_decoder.h"
#include "decoder/frame_csv.h"
#include "decoder/frame_store.h"

#include <gtest/gtest.h>
#include <string>

namespace corvessa {
namespace {

constexpr std::string_view Header = "frame,identifier,obc_mode,bat_voltage_v,bat_current_ma,"
                                    "current_3v3_ma,current_5v_ma,comm_temp_c,eps_temp_c,"
                                    "bat_temp_c\n";

TEST(FrameCsvTest, FileIsTheHeaderThenOneNumberedRowPerFrame)
{
    FrameStore store;
    // The noise line yields no frame, so the two frames are numbered 1 and 2.
    decodeBeaconText("ON01TR00A07F28146E7078\r\nnoise\r\nON02TR0201FF000000003D", store);
    ASSERT_EQ(store.count(), 2);

    std::string file;
    appendFrameCsv(file, CsvHeader::With, 1, store.frames());
    // Whole values print without a decimal point; other values keep all the digits that
    // 1007.8740157480315 shows.
    EXPECT_EQ(file, std::string(Header) + "1,ON01TR,0,11,0,1000,500,12.5,13,15\n"
                                          "2,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n");

    std::string empty;
    appendFrameCsv(empty, CsvHeader::With, 1, {});
    EXPECT_EQ(empty, Header);

    // Streamed a frame at a time, it appends without a header and keeps the numbers given.
    std::string rows = "before\n";
    // subspan(1) is the second frame alone; it is numbered 41 and appended after the existing
    // text.
    appendFrameCsv(rows, CsvHeader::Without, 41, store.frames().subspan(1));
    EXPECT_EQ(rows, "before\n41,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n");
}

TEST(FrameCsvTest, RowsQuoteIdentifiersThatNeedIt)
{
    // A lower-case line gives an upper-case identifier; a comma or double quote in the identifier
    // quotes the field, and an inner quote is doubled.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"on01tr 00 a0 7f 28 14 6e 70 78", "7,ON01TR,0,11,0,1000,500,12.5,13,15\n"},
        {"ON0,AB00A07F28146E7078", "7,\"ON0,AB\",0,11,0,1000,500,12.5,13,15\n"},
        {"ON0\"AB00A07F28146E7078", "7,\"ON0\"\"AB\",0,11,0,1000,500,12.5,13,15\n"},
        {"ON01TR01FF00FFFF00FFFF", "7,ON01TR,1,15.75,-1000,6375,6375,-15,48.75,48.75\n"},
        {"ON01TR0201FF000000003D", "7,ON01TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n"},
    };
    for (const auto &[line, expected] : cases) {
        FrameStore store;
        decodeBeaconText(line, store);
        ASSERT_EQ(store.count(), 1) << line;
        std::string row;
        appendFrameCsv(row, CsvHeader::Without, 7, store.frames());
        EXPECT_EQ(row, expected);
    }
}

TEST(FrameCsvTest, TheTimeColumnComesLastAndOnlyWhenAskedFor)
{
    FrameStore store;
    // The time line before the first beacon stamps only that frame, so the second row ends in an
    // empty utc field.
    decodeBeaconText("# 2017-06-03 09:12:23.400 UTC tone 1000 Hz\r\nON01TR00A07F28146E7078\r\n"
                     "ON02TR0201FF000000003D",
                     store);
    std::string file;
    appendFrameCsv(file, CsvHeader::With, 1, store.frames(), CsvTime::With);
    // The header loses its newline so that ",utc" can follow it.
    EXPECT_EQ(file, std::string(Header.substr(0, Header.size() - 1)) +
                        ",utc\n"
                        "1,ON01TR,0,11,0,1000,500,12.5,13,15,2017-06-03T09:12:23.400Z\n"
                        "2,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25,\n");
}

} // namespace
} // namespace corvessa
