/*
 * Turns filter settings into the five coefficients that Biquad::process runs on. A design computes
 * six raw terms in double, then normalised divides them by a0 and narrows them to float, so a0
 * becomes an implied 1 and the audio loop needs no division. The designs keep no state and check
 * no ranges: the formulas need a positive sample rate, a frequency between 0 and half of it, and a
 * positive slope or q.
 */
#include "engine/Biquad.h"

#include <cmath>
#include <numbers>

namespace mvs
{
namespace
{
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    Biquad q;
    q.b0 = static_cast<float>(b0 / a0);
    q.b1 = static_cast<float>(b1 / a0);
    q.b2 = static_cast<float>(b2 / a0);
    q.a1 = static_cast<float>(a1 / a0);
    q.a2 = static_cast<float>(a2 / a0);
    return q;
}

struct ShelfTerms
{
    double A, cosW, twoSqrtAAlpha;
};

ShelfTerms shelfTerms(double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    // A is the square root of the linear gain, hence 40 rather than 20: +12 dB gives A = 1.995,
    // and the shelf settles at A * A = 3.98.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    // A slope of 1 cancels the gain-dependent product and leaves sqrt(2). Steeper slopes subtract
    // from the 2.0, and the sum must stay non-negative for the root to be real.
    const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
    return { A, std::cos(w0), 2.0 * std::sqrt(A) * alpha };
}
} // namespace

Biquad Biquad::lowShelf(double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    const auto [A, c, k] = shelfTerms(sampleRate, frequency, gainDb, slope);
    // At 0 dB A is 1, both halves become equal and the filter passes its input unchanged.
    return normalised(A * ((A + 1.0) - (A - 1.0) * c + k),
                      2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                      A * ((A + 1.0) - (A - 1.0) * c - k),
                      (A + 1.0) + (A - 1.0) * c + k,
                      -2.0 * ((A - 1.0) + (A + 1.0) * c),
                      (A + 1.0) + (A - 1.0) * c - k);
}

Biquad Biquad::highShelf(double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    const auto [A, c, k] = shelfTerms(sampleRate, frequency, gainDb, slope);
    return normalised(A * ((A + 1.0) + (A - 1.0) * c + k),
                      -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                      A * ((A + 1.0) + (A - 1.0) * c - k),
                      (A + 1.0) - (A - 1.0) * c + k,
                      2.0 * ((A - 1.0) - (A + 1.0) * c),
                      (A + 1.0) - (A - 1.0) * c - k);
}

Biquad Biquad::peaking(double sampleRate, double frequency, double gainDb, double q) noexcept
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    // Swapping A for 1 / A exchanges numerator and denominator, so a cut exactly undoes the boost
    // of the same size.
    return normalised(1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A,
                      1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
}

Biquad Biquad::lowPass(double sampleRate, double frequency, double q) noexcept
{
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    return normalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0,
                      1.0 + alpha, -2.0 * c, 1.0 - alpha);
}
} // namespace mvs
