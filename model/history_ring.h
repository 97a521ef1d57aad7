// A fixed ring of the last SLOTS statistics periods of a few series, one slot a period: ten
// minutes at the agents' default period of 1 s, longer for an application that publishes less
// often. A value is kept in 12 bits (a small float: three significant digits, finer than a
// chart's pixel, so that ten minutes of four series fit in under 4 KB); a reserved code marks a
// gap, a period for which no value came. The newest values are also kept exactly, to be written
// out. The ring is filled from the samples' own timestamps, never from a clock, so recorded
// samples fill it the same way live ones do.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// 0 for zero, HISTORY_GAP_CODE for NaN and negative values (a gap), else the value rounded to
// 6 mantissa bits (integers up to 128 exactly) and clamped to about 1e-4 .. 5e14.
uint16_t encode_history_value(double value);
// NaN for HISTORY_GAP_CODE.
double decode_history_value(uint16_t code);
constexpr uint16_t HISTORY_GAP_CODE = 0xFFF;

template <size_t Series>
class HistoryRing {
public:
    static constexpr size_t SLOTS = 600;
    static constexpr int64_t PERIOD_NS = 1000000000;  // the agents' default statistics period
    using Values = std::array<double, Series>;

    // Appends the values of a sample taken at time_ns. The whole periods between the previous
    // sample and this one become gaps; a sample less than half a period after the previous one
    // takes its slot; a time that goes backwards (a clock set back) just appends.
    void append(int64_t time_ns, const Values &values) {
        int64_t elapsed = time_ns - newest_time_ns_;
        if (count_ != 0 && elapsed > 0) {
            learn_period(elapsed);
            if (elapsed < period_ns() / 2) {
                store(newest_, values);
                keep_newest(time_ns, values);
                return;
            }
            int64_t periods = (elapsed + period_ns() / 2) / period_ns();
            int64_t skipped = periods - 1 < static_cast<int64_t>(SLOTS) ? periods - 1 : SLOTS;
            for (int64_t gap = 0; gap < skipped; ++gap) push_gap();
        }
        push(values);
        keep_newest(time_ns, values);
    }

    // Slots held, SLOTS once the ring has wrapped.
    size_t size() const { return count_; }
    int64_t newest_time_ns() const { return newest_time_ns_; }
    // The time a slot stands for: the shortest interval between two samples seen, from the
    // default period up (the samples' timestamps come from the application, so network delays do
    // not shorten it; a missed sample only lengthens one interval).
    int64_t period_ns() const { return period_ns_ != 0 ? period_ns_ : PERIOD_NS; }
    // The value of a series age slots before the newest (0: the newest); NaN for a gap and for
    // an age the ring does not hold.
    double value(size_t age, size_t series) const {
        if (age >= count_ || series >= Series) return NAN;
        if (age == 0) return newest_values_[series];
        size_t slot = (newest_ + SLOTS - age) % SLOTS;
        return decode_history_value(code(slot * Series + series));
    }
    // One series, oldest slot first.
    std::vector<double> series(size_t series) const {
        std::vector<double> values(count_);
        for (size_t age = 0; age < count_; ++age) values[count_ - 1 - age] = value(age, series);
        return values;
    }

private:
    void learn_period(int64_t elapsed) {
        if (elapsed >= PERIOD_NS && (period_ns_ == 0 || elapsed < period_ns_)) period_ns_ = elapsed;
    }
    void keep_newest(int64_t time_ns, const Values &values) {
        newest_values_ = values;
        newest_time_ns_ = time_ns;
    }
    void push(const Values &values) {
        newest_ = count_ == 0 ? 0 : (newest_ + 1) % SLOTS;
        if (count_ < SLOTS) ++count_;
        store(newest_, values);
    }
    void store(size_t slot, const Values &values) {
        for (size_t series = 0; series < Series; ++series)
            set_code(slot * Series + series, encode_history_value(values[series]));
    }
    void push_gap() {
        Values gaps;
        gaps.fill(NAN);
        push(gaps);
    }
    // Codes are packed two in three bytes: an even index takes the low 12 bits, an odd one the
    // high 12 bits of its pair.
    uint16_t code(size_t index) const {
        size_t byte = index * 3 / 2;
        if (index % 2 == 0) return codes_[byte] | (codes_[byte + 1] & 0x0F) << 8;
        return codes_[byte] >> 4 | codes_[byte + 1] << 4;
    }
    void set_code(size_t index, uint16_t code) {
        size_t byte = index * 3 / 2;
        if (index % 2 == 0) {
            codes_[byte] = code & 0xFF;
            codes_[byte + 1] = (codes_[byte + 1] & 0xF0) | code >> 8;
        } else {
            codes_[byte] = (codes_[byte] & 0x0F) | (code & 0x0F) << 4;
            codes_[byte + 1] = code >> 4;
        }
    }

    std::array<uint8_t, (SLOTS * Series * 3 + 1) / 2> codes_{};
    Values newest_values_{};
    int64_t newest_time_ns_ = 0;
    int64_t period_ns_ = 0;  // none learnt yet
    uint16_t newest_ = 0;  // slot of the newest values
    uint16_t count_ = 0;
};
