/*
 * Describes a font as a plain value of name, size and bold flag that can be compared and printed.
 */
#pragma once

#include <ostream>
#include <string>

namespace platform {

struct Font {
    std::string name = "system";
    double size = 17;
    bool bold = false;

    static Font system(double size) { return {"system", size, false}; }
    static Font boldSystem(double size) { return {"system", size, true}; }
    static Font named(std::string name, double size) { return {std::move(name), size, false}; }

    friend bool operator==(const Font&, const Font&) = default;
};

// The weight text carries its own spaces, giving "system bold 17" or "system 17".
inline std::ostream& operator<<(std::ostream& out, const Font& f) {
    return out << f.name << (f.bold ? " bold " : " ") << f.size;
}

}  // namespace platform
