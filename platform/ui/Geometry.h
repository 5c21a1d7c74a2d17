#pragma once

#include <cmath>
#include <ostream>

namespace platform {

// Points, as the phone measures its screen (not pixels).
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Overlap with a positive area; touching edges do not count.
    bool intersects(const Rect& other) const;
    Rect intersection(const Rect& other) const;  // empty rect when they do not overlap
    Rect united(const Rect& other) const;
    bool contains(Point p) const;
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, width(), height()};
    }
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, width() - 2 * dx, height() - 2 * dy};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Affine transform in the platform's convention: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// A view's transform turns it about the centre of its bounds.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform rotation(double radians);
    static AffineTransform scale(double sx, double sy);
    static AffineTransform translation(double dx, double dy);

    // This transform followed by `then`.
    AffineTransform concatenating(const AffineTransform& then) const;
    AffineTransform inverted() const;
    Point apply(Point p) const;
    bool isIdentity() const;
    // The rotation this transform carries, in radians in (-pi, pi].
    double rotationAngle() const { return std::atan2(b, a); }

    // Equal within a small tolerance (rotations by pi leave rounding noise).
    bool approximatelyEquals(const AffineTransform& other, double tolerance = 1e-9) const;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

std::ostream& operator<<(std::ostream& out, Point p);
std::ostream& operator<<(std::ostream& out, Size s);
std::ostream& operator<<(std::ostream& out, const Rect& r);
std::ostream& operator<<(std::ostream& out, const EdgeInsets& e);

}  // namespace platform
