// The value axis of a statistics chart and the texts around it: values in the unit a person
// reads (samples/s, KB/s, %, MB, plain counts), an axis from zero to a round top with three to
// five ticks at 1, 2 or 5 times a power of ten, and short labels (1.5k, 20M) for large values.
// No GTK here: the chart draws what this computes.
#pragma once

#include <string>
#include <vector>

#include "statistics_history.h"

struct ChartScale {
    double top = 1;               // the value at the top of the plot, in the display unit
    std::vector<double> ticks;    // from 0 to top, in the display unit
    std::vector<std::string> labels;  // one a tick
};

// "samples/s", "KB/s", "", "%", "MB".
const char *display_unit_name(SeriesUnit unit);
// A stored value (bytes, bytes/s, ...) in the display unit.
double to_display_unit(double value, SeriesUnit unit);
// The axis for a series of stored values; gaps (NaN) are skipped. Without any value above
// zero the axis runs from 0 to 1 (counts) or to the smallest round top.
ChartScale chart_scale(const std::vector<double> &values, SeriesUnit unit);
// A stored value with three significant digits and its unit, as written beside the chart
// ("12.5 samples/s", "1.23M KB/s", "37.5 %"); "–" for a gap.
std::string chart_value_text(double value, SeriesUnit unit);
