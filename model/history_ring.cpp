/*
 * Packs non-negative history values into 16-bit codes, a 6-bit exponent above a 6-bit mantissa, so
 * each value comes back within half a mantissa step of 1/64 of its power of two; negative and NaN
 * inputs become the gap code, which decodes to NaN.
 */
#include "history_ring.h"

namespace {

// A code is (exponent << 6 | mantissa) for 1.mantissa × 2^(exponent - EXPONENT_BIAS), with
// exponents 1 .. 62: 0 is left for zero and 63 for the gap.
const int EXPONENT_BIAS = 14;
const int MANTISSA_STEPS = 64;
const int EXPONENT_MIN = 1;
const int EXPONENT_MAX = 62;
const uint16_t LARGEST_CODE = EXPONENT_MAX << 6 | (MANTISSA_STEPS - 1);

}  // namespace

uint16_t encode_history_value(double value) {
    if (std::isnan(value) || value < 0) return HISTORY_GAP_CODE;
    if (value == 0) return 0;
    if (std::isinf(value)) return LARGEST_CODE;
    int binary_exponent = 0;
    double fraction = std::frexp(value, &binary_exponent);  // value = fraction × 2^e, 0.5 <= fraction < 1
    // Example 3.0: frexp gives 0.75 and 2, so exponent 15 and mantissa lround(0.5 × 64) = 32, code
    // 15 << 6 | 32 = 992.
    int exponent = binary_exponent - 1 + EXPONENT_BIAS;
    long mantissa = std::lround((fraction * 2 - 1) * MANTISSA_STEPS);
    // A fraction just below 1 rounds up to 64 steps, which carries into the next exponent.
    if (mantissa == MANTISSA_STEPS) {
        mantissa = 0;
        ++exponent;
    }
    // Below 2^-13 a value reads back as zero; above the top exponent it saturates at the largest
    // code.
    if (exponent < EXPONENT_MIN) return 0;
    if (exponent > EXPONENT_MAX) return LARGEST_CODE;
    return static_cast<uint16_t>(exponent << 6 | mantissa);
}

double decode_history_value(uint16_t code) {
    if (code == HISTORY_GAP_CODE) return NAN;
    if (code == 0) return 0;
    int exponent = code >> 6;
    int mantissa = code & (MANTISSA_STEPS - 1);
    // 992 decodes to (1 + 32/64) × 2^(15 - 14) = 3.0.
    return std::ldexp(1.0 + static_cast<double>(mantissa) / MANTISSA_STEPS, exponent - EXPONENT_BIAS);
}
