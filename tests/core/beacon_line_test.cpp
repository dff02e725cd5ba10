/*
 * Checks the text forms of a beacon line. canonicalBeaconLine upper-cases a line, and when the
 * line compacts to 22 characters it respaces it as the six-character identifier followed by eight
 * two-character groups; other lines it leaves unchanged. isKeyedBeaconLine accepts only compact
 * lines whose identifier and hex digits pass its checks.
 */
#include "decoder/beacon_line.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvessa {
namespace {

struct LineCase
{
    std::string line;
    std::string canonical; // canonicalBeaconLine
    bool keyed;            // isKeyedBeaconLine of the compact line
};

// Lets GoogleTest name a failing row by its quoted line instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &out, const LineCase &row)
{
    return out << '"' << row.line << '"';
}

class BeaconLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(BeaconLineTest, CanonicalAndKeyedForms)
{
    const LineCase &row = GetParam();
    EXPECT_EQ(canonicalBeaconLine(row.line), row.canonical);
    // The keyed flag is asked of compactLine of the raw input, not of the canonical column; the
    // tab and lower-case rows expect true either way.
    EXPECT_EQ(isKeyedBeaconLine(compactLine(row.line)), row.keyed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BeaconLineTest,
    testing::Values(
        LineCase{"ON01TR 00 A0 7F 28 14 6E 70 78", "ON01TR 00 A0 7F 28 14 6E 70 78", true},
        LineCase{"on02tr00a07f28146e7078", "ON02TR 00 A0 7F 28 14 6E 70 78", true},
        LineCase{"ON01TR\t00A0 7F28 146E 7078", "ON01TR 00 A0 7F 28 14 6E 70 78", true},
        // The text decoder takes any 22 characters after "ON0"; only keyed lines are hex.
        LineCase{"ON01TR 00 A0 7F 28 14 6E 70 7Z", "ON01TR 00 A0 7F 28 14 6E 70 7Z", false},
        LineCase{"ON0XTR 00 A0 7F 28 14 6E 70 78", "ON0XTR 00 A0 7F 28 14 6E 70 78", false},
        LineCase{"ON01TX 00 A0 7F 28 14 6E 70 78", "ON01TX 00 A0 7F 28 14 6E 70 78", false},
        // Not 22 characters: left as it is.
        LineCase{"ON01TR 00 A0 7F 28 14 6E 70", "ON01TR 00 A0 7F 28 14 6E 70", false},
        LineCase{"ON01TR 00 A0 7F 28 14 6E 70 78 9", "ON01TR 00 A0 7F 28 14 6E 70 78 9", false},
        LineCase{"cq cq de on4xx", "cq cq de on4xx", false}));

TEST(BeaconLineTest, Identifier)
{
    EXPECT_EQ(beaconIdentifierOf("ON02TR 00 A0 7F 28 14 6E 70 78"), "ON02TR");
    // These rows expect a six-character identifier starting "ON0": "ON09TR" passes, while five
    // characters or an "OM" start fail.
    EXPECT_TRUE(isBeaconIdentifier("ON09TR"));
    EXPECT_FALSE(isBeaconIdentifier("ON01T"));
    EXPECT_FALSE(isBeaconIdentifier("OM01TR"));
}

} // namespace
} // namespace corvessa
