#include "decoder/beacon_decoder.h"
#include "decoder/frame_csv.h"
#include "decoder/frame_store.h"

#include <gtest/gtest.h>
#include <string>

namespace corvessa {
namespace {

TEST(FrameCsvTest, HeaderNamesEveryColumn)
{
    std::string expected = "frame,identifier";
    for (int channel = 1; channel <= 8; ++channel)
        expected += "," + std::string(csvColumnName(channel));
    EXPECT_EQ(frameCsvHeader(), expected);
}

TEST(FrameCsvTest, RowsQuoteIdentifiersThatNeedIt)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"on01tr 00 a0 7f 28 14 6e 70 78", "7,ON01TR,0,11,0,1000,500,12.5,13,15"},
        {"ON0,AB00A07F28146E7078", "7,\"ON0,AB\",0,11,0,1000,500,12.5,13,15"},
        {"ON0\"AB00A07F28146E7078", "7,\"ON0\"\"AB\",0,11,0,1000,500,12.5,13,15"},
        {"ON01TR01FF00FFFF00FFFF", "7,ON01TR,1,15.75,-1000,6375,6375,-15,48.75,48.75"},
        {"ON01TR0201FF000000003D", "7,ON01TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25"},
    };
    for (const auto &[line, expected] : cases) {
        FrameStore store;
        decodeBeaconText(line, store);
        ASSERT_EQ(store.count(), 1) << line;
        std::string row;
        appendFrameCsvRow(row, 7, store.frame(1));
        EXPECT_EQ(row, expected);
    }
}

} // namespace
} // namespace corvessa
