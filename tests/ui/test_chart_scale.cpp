// The value axis of a statistics chart and the value written beside it, as tables of inputs:
// all zero, one spike, very large values, a single point among gaps, fractions, each unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart_scale.h"

namespace {

// One row of the scale table: `what` names the case in failure messages, `top` is the expected
// axis maximum in the display unit, and `labels` are the expected tick texts from zero up to that
// top.
struct ScaleCase {
    const char *what;
    std::vector<double> values;  // stored values: bytes, bytes/s, ...
    SeriesUnit unit;
    double top;
    std::vector<std::string> labels;
};

// Checks each case for the expected top and tick labels, one tick per label, a first tick of 0 and
// a last tick equal to the top. It also checks that no finite value, once converted with
// to_display_unit, goes above the top. For example, 7.5e9 bytes/s shown in KB/s is 7.5e6, so the
// axis tops out at 8e6 with labels every 2M.
TEST(ChartScale, RunsFromZeroToARoundTopWithReadableTicks) {
    // Gaps are NaN; a series holding only gaps gets the same axis as an all-zero one: top 1 with
    // labels 0, 0.5 and 1.0.
    const double gap = NAN;
    const ScaleCase cases[] = {
        {"all zero", {0, 0, 0}, SeriesUnit::samples_per_second, 1, {"0", "0.5", "1.0"}},
        {"all zero, a count", {0, 0}, SeriesUnit::count, 1, {"0", "1"}},
        {"nothing but gaps", {gap, gap}, SeriesUnit::percent, 1, {"0", "0.5", "1.0"}},
        {"no values", {}, SeriesUnit::bytes, 1, {"0", "0.5", "1.0"}},
        {"one spike", {0, 0, 37, 0, 1}, SeriesUnit::samples_per_second, 40, {"0", "10", "20", "30", "40"}},
        {"a single point among gaps", {gap, gap, 3, gap}, SeriesUnit::percent, 3, {"0", "1", "2", "3"}},
        {"fractions", {0.3, 0.1}, SeriesUnit::samples_per_second, 0.3, {"0", "0.1", "0.2", "0.3"}},
        {"very large bytes/s, in KB/s", {7.5e9, 1e9}, SeriesUnit::bytes_per_second, 8e6,
         {"0", "2M", "4M", "6M", "8M"}},
        {"thousands of KB/s in full", {2.5e6}, SeriesUnit::bytes_per_second, 3000, {"0", "1000", "2000", "3000"}},
        {"a large count", {12345, 100}, SeriesUnit::count, 15000, {"0", "5k", "10k", "15k"}},
        {"one matched reader", {1, 1}, SeriesUnit::count, 1, {"0", "1"}},
        {"memory in MB", {67108864}, SeriesUnit::bytes, 80, {"0", "20", "40", "60", "80"}},
        {"the largest value a ring keeps", {5.58e14}, SeriesUnit::samples_per_second, 6e14,
         {"0", "200T", "400T", "600T"}},
    };
    for (const ScaleCase &c : cases) {
        ChartScale scale = chart_scale(c.values, c.unit);
        // The tolerance is relative to the expected top, since tops such as 0.3 or 6e14 are not
        // exact in binary floating point.
        EXPECT_NEAR(scale.top, c.top, c.top * 1e-9) << c.what;
        EXPECT_EQ(scale.labels, c.labels) << c.what;
        // ASSERT rather than EXPECT, because front() and back() below would be undefined on an
        // empty tick list.
        ASSERT_EQ(scale.ticks.size(), scale.labels.size()) << c.what;
        EXPECT_EQ(scale.ticks.front(), 0) << c.what;
        EXPECT_NEAR(scale.ticks.back(), scale.top, scale.top * 1e-9) << c.what;
        for (double value : c.values) {
            // NaN gaps are skipped; only finite values must fit under the axis.
            if (std::isfinite(value)) {
                EXPECT_LE(to_display_unit(value, c.unit), scale.top * (1 + 1e-9)) << c.what;
            }
        }
    }
}

struct TextCase {
    double value;
    SeriesUnit unit;
    const char *text;
};

// Values get three significant digits, but an integer part needing more is written in full, as
// 1234 shows. Bytes per second switch to KB/s, so 400 becomes "0.40 KB/s". NaN prints as a dash
// with no unit. Bytes use MB, so 67108864 becomes "67.1 MB".
TEST(ChartValueText, HasThreeSignificantDigitsAndTheUnit) {
    const TextCase cases[] = {
        {NAN, SeriesUnit::samples_per_second, "–"},
        {0, SeriesUnit::samples_per_second, "0 samples/s"},
        {12.5, SeriesUnit::samples_per_second, "12.5 samples/s"},
        {1234, SeriesUnit::samples_per_second, "1234 samples/s"},
        {400, SeriesUnit::bytes_per_second, "0.40 KB/s"},
        {7.5e9, SeriesUnit::bytes_per_second, "7.50M KB/s"},
        {37.5, SeriesUnit::percent, "37.5 %"},
        {67108864, SeriesUnit::bytes, "67.1 MB"},
        {3, SeriesUnit::count, "3"},
        {125000, SeriesUnit::count, "125k"},
    };
    for (const TextCase &c : cases) EXPECT_EQ(chart_value_text(c.value, c.unit), c.text) << c.value;
}

}  // namespace
