#include "cw/gain_leveller.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace cw {
namespace {

constexpr double Rate = 8000;
constexpr int RowSamples = 64; // a channelizer's hop at 8 kHz
constexpr int WindowSamples = 256;
constexpr double SettleS = 0.06;    // from a change of gain to where the level is judged
constexpr double FloorBelowDb = 50; // the band's floor below the samples' level
constexpr double AverageDb = -FloorBelowDb;
// The correction stops short by its dead band (1 dB).
constexpr double LevelledWithinDb = 1.2;

// The receiver's gain over time, and what the rows show of it.
struct LevelRow
{
    const char *name;
    std::function<double(double)> gainDb;
    bool noise;                               // the rows show a floor
    double dropoutS;                          // digital zero from here for 50 ms; 0: none
    std::function<double(double)> levelledDb; // the level expected after levelling
};

void PrintTo(const LevelRow &row, std::ostream *out)
{
    *out << row.name;
}

// Up 20 dB every other half second, as a strong station's keying pumps an AGC.
double pumped(double s)
{
    return std::fmod(s, 1.0) < 0.5 ? 0.0 : -20.0;
}

class GainLevellerTest : public testing::TestWithParam<LevelRow>
{
};

TEST_P(GainLevellerTest, LevelsWhatTheFloorShows)
{
    const auto &row = GetParam();
    GainLeveller leveller(RowSamples);
    std::vector<float> in;
    std::vector<float> out;
    const int rows = 3 * static_cast<int>(Rate) / RowSamples;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < RowSamples; ++i) {
            const double s = static_cast<double>(in.size()) / Rate;
            const bool zero = row.dropoutS > 0 && s >= row.dropoutS && s < row.dropoutS + 0.05;
            // A square wave: every sample at the level, alternating in sign.
            const double level = zero ? 0 : std::pow(10.0, row.gainDb(s) / 20);
            in.push_back(static_cast<float>(in.size() % 2 ? level : -level));
            leveller.push(in.back());
        }
        const double centre = static_cast<double>(in.size()) - WindowSamples / 2.0;
        // A row holding part of the dropout shows the floor of the rest.
        double share = 1;
        if (row.dropoutS > 0) {
            const double from = (centre - WindowSamples / 2.0) / Rate;
            const double to = (centre + WindowSamples / 2.0) / Rate;
            const double overlap =
                std::max(0.0, std::min(to, row.dropoutS + 0.05) - std::max(from, row.dropoutS));
            share = 1 - overlap / (to - from);
        }
        const double floorDb = row.noise && share > 0 ? row.gainDb(centre / Rate) - FloorBelowDb +
                                                            10 * std::log10(share)
                                                      : -std::numeric_limits<double>::infinity();
        leveller.row(centre, floorDb, AverageDb);
        for (const float sample : leveller.take())
            out.push_back(sample);
    }
    leveller.flush();
    for (const float sample : leveller.take())
        out.push_back(sample);
    ASSERT_EQ(out.size(), in.size());
    int judged = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double s = static_cast<double>(i) / Rate;
        if (in[i] == 0.0F) {
            EXPECT_EQ(out[i], 0.0F);
            continue;
        }
        // Judged where the gain has held for a while.
        if (s < 0.1 || row.gainDb(s - SettleS) != row.gainDb(s) ||
            row.gainDb(s + SettleS) != row.gainDb(s))
            continue;
        ++judged;
        const double db = 20 * std::log10(std::abs(static_cast<double>(out[i])));
        ASSERT_NEAR(db, row.levelledDb(s), LevelledWithinDb) << row.name << " at " << s << " s";
    }
    EXPECT_GT(judged, static_cast<int>(in.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, GainLevellerTest,
    testing::Values(
        // Noise pumped by a station: levelled flat.
        LevelRow{"PumpedGain", pumped, true, 0, [](double) { return 0.0; }},
        // Without noise there is no gain to read: the samples pass as they are.
        LevelRow{"NoNoise", pumped, false, 0, pumped},
        // An underrun lowers the floor of the rows it falls in without any gain behind it.
        LevelRow{"DigitalZero", [](double) { return -10.0; }, true, 1.5,
                 [](double) { return 0.0; }}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace cw
