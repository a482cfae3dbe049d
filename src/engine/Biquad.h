#pragma once

namespace mvs
{
// Second-order section normalised by a0. Coefficients are derived in double and stored as
// float; the state lives with the caller so one set of coefficients can serve two channels.
struct Biquad
{
    struct State
    {
        float z1 = 0.0f;
        float z2 = 0.0f;
    };

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Transposed direct form II.
    inline float process(float x, State& s) const noexcept
    {
        const float y = b0 * x + s.z1;
        s.z1 = b1 * x - a1 * y + s.z2;
        s.z2 = b2 * x - a2 * y;
        return y;
    }

    // Audio-EQ-cookbook (RBJ) designs. Shelves take the shelf slope S, not a Q.
    static Biquad lowShelf(double sampleRate, double frequency, double gainDb, double slope) noexcept;
    static Biquad highShelf(double sampleRate, double frequency, double gainDb, double slope) noexcept;
    static Biquad peaking(double sampleRate, double frequency, double gainDb, double q) noexcept;
    static Biquad lowPass(double sampleRate, double frequency, double q) noexcept;
};
} // namespace mvs
