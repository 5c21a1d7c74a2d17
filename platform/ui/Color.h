/*
 * Holds a colour as four plain floating-point components, with helpers that build, compare and
 * print it.
 */
#pragma once

#include <ostream>

namespace platform {

// An RGBA colour, components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Components given on the 0 to 255 scale, as designers write them.
    static constexpr Color fromRgb(int r, int g, int b, double alpha = 1) {
        // Dividing by 255.0 keeps the fraction: 51 gives 0.2, where integer division would give 0.
        // Nothing is clamped, so callers keep to the range.
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2 / 3.0, 2 / 3.0, 2 / 3.0, 1}; }
    static constexpr Color darkGray() { return {1 / 3.0, 1 / 3.0, 1 / 3.0, 1}; }

    // Replaces the alpha rather than multiplying it.
    constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }

    // Compares exactly, so fromRgb(128, 128, 128), about 0.502, differs from gray().
    friend bool operator==(const Color&, const Color&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << ")";
}

}  // namespace platform
