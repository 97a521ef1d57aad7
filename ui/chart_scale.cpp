/*
 * Converts stored statistics to display units, builds a round value axis with its labels, and
 * formats single values. chart_scale takes the largest finite value and splits it into at most
 * four intervals with round_step. One magnitude, chosen from the top, labels every tick, so all
 * labels share a suffix; decimals_for sets their digits from the step. chart_value_text picks a
 * magnitude for each value and uses two, one or no decimals by size.
 */
#include "chart_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// from is the lowest value written with this suffix, and factor is the divisor: 1e4 uses factor
// 1e3, so 10000 reads "10k" and 9500 stays "9500".
struct Magnitude {
    double from;
    double factor;
    const char *suffix;
};

// Values from ten thousand up are written with a suffix; below, in full.
const Magnitude MAGNITUDES[] = {{1e12, 1e12, "T"}, {1e9, 1e9, "G"}, {1e6, 1e6, "M"}, {1e4, 1e3, "k"}};
const Magnitude UNITS = {0, 1, ""};

const Magnitude &magnitude_of(double value) {
    for (const Magnitude &magnitude : MAGNITUDES)
        if (value >= magnitude.from) return magnitude;
    return UNITS;
}

// The smallest of 1, 2 or 5 times a power of ten that is at least value (> 0).
double round_step(double value) {
    double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double multiple : {1.0, 2.0, 5.0, 10.0})
        if (multiple * power >= value * (1 - 1e-9)) return multiple * power;
    return 10 * power;
}

// Digits after the point that multiples of a step need: 2 for 0.25, 0 for 500.
int decimals_for(double step) {
    // Each pass multiplies by ten until the step is whole, up to six: 0.25 gives 0.25, 2.5, 25, so
    // 2.
    int decimals = 0;
    for (double scaled = step; decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-6 * scaled; scaled *= 10)
        ++decimals;
    return decimals;
}

std::string tick_label(double value, double step, const Magnitude &magnitude) {
    // The zero tick is a bare "0", whatever the suffix.
    if (value == 0) return "0";
    char text[32];
    snprintf(text, sizeof text, "%.*f%s", decimals_for(step / magnitude.factor), value / magnitude.factor,
             magnitude.suffix);
    return text;
}

const int TICK_INTERVALS_MAX = 4;

}  // namespace

const char *display_unit_name(SeriesUnit unit) {
    switch (unit) {
    case SeriesUnit::samples_per_second: return "samples/s";
    case SeriesUnit::bytes_per_second: return "KB/s";
    case SeriesUnit::count: return "";
    case SeriesUnit::percent: return "%";
    case SeriesUnit::bytes: return "MB";
    }
    return "";
}

double to_display_unit(double value, SeriesUnit unit) {
    switch (unit) {
    // Bytes per second become KB/s and bytes become MB; every other unit is shown as stored.
    case SeriesUnit::bytes_per_second: return value / 1e3;
    case SeriesUnit::bytes: return value / 1e6;
    default: return value;
    }
}

ChartScale chart_scale(const std::vector<double> &values, SeriesUnit unit) {
    // Starting at zero means negative values never raise the top.
    double largest = 0;
    for (double value : values)
        if (std::isfinite(value)) largest = std::max(largest, to_display_unit(value, unit));
    bool counts = unit == SeriesUnit::count;
    // Example: largest 130 gives 130/4 = 32.5, rounded up to step 50. That makes ceil(2.6) = 3
    // intervals, top 150 and ticks 0, 50, 100, 150. With no value above zero, counts get 0 to 1 in
    // one interval; other units get 0, 0.5, 1.
    double step = largest > 0 ? round_step(largest / TICK_INTERVALS_MAX) : counts ? 1 : 0.5;
    // Counts never get fractional ticks.
    if (counts) step = std::max(step, 1.0);
    // The small tolerance stops a largest value that is an exact multiple of the step from adding
    // an interval through rounding.
    int intervals = largest > 0 ? static_cast<int>(std::ceil(largest / step - 1e-9)) : counts ? 1 : 2;
    ChartScale scale;
    scale.top = step * intervals;
    // Example: largest 40000 gives step 10000 and top 40000. The top's magnitude is "k", so the
    // labels read 0, 10k, 20k, 30k, 40k.
    const Magnitude &magnitude = magnitude_of(scale.top);
    for (int tick = 0; tick <= intervals; ++tick) {
        scale.ticks.push_back(step * tick);
        scale.labels.push_back(tick_label(step * tick, step, magnitude));
    }
    return scale;
}

std::string chart_value_text(double value, SeriesUnit unit) {
    if (!std::isfinite(value)) return "–";
    double shown = to_display_unit(value, unit);
    const Magnitude &magnitude = magnitude_of(shown);
    double scaled = shown / magnitude.factor;
    // Example: 12345 bytes/s is 12.345 KB/s, which is below the "k" threshold, so it has one
    // decimal: "12.3 KB/s".
    int decimals = scaled == 0 || scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2;
    // Plain counts below ten thousand are whole numbers.
    if (unit == SeriesUnit::count && magnitude.factor == 1) decimals = 0;
    char text[48];
    const char *unit_name = display_unit_name(unit);
    // An empty unit name drops the separating space too.
    snprintf(text, sizeof text, "%.*f%s%s%s", decimals, scaled, magnitude.suffix, *unit_name ? " " : "", unit_name);
    return text;
}
