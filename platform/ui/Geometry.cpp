/*
 * Implements the rectangle and affine transform arithmetic, plus text output for the geometry
 * types. Results are new values and the operands stay unchanged.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace platform {

bool Rect::intersects(const Rect& other) const {
    // Strict comparisons leave out rectangles that merely share an edge, and the empty tests leave
    // out those without area.
    return !isEmpty() && !other.isEmpty() && minX() < other.maxX() && other.minX() < maxX() &&
           minY() < other.maxY() && other.minY() < maxY();
}

Rect Rect::intersection(const Rect& other) const {
    // Without this return, separate rectangles would give a negative width or height below.
    if (!intersects(other)) return {};
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::united(const Rect& other) const {
    // Empty rectangles get no special treatment: uniting a default one with (10, 10, 5, 5) gives
    // (0, 0, 15, 15), as its origin counts.
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::contains(Point p) const {
    // The right and bottom edges are outside, so where two rectangles meet at x = 10, a point
    // there belongs to the right one alone.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::scale(double sx, double sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::translation(double dx, double dy) {
    return {1, 0, 0, 1, dx, dy};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const {
    // Order matters. scale(2, 2) followed by translation(10, 0) takes (1, 1) to (12, 2); the other
    // way round, the shift is doubled too and the result is (22, 2).
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0) return *this;  // a singular transform has no inverse; keep it as it is
    // For scale(2, 4) the determinant is 8, giving factors 4/8 = 0.5 and 2/8 = 0.25.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

bool AffineTransform::isIdentity() const {
    // Zero tolerance makes this exact, so a full turn built with rotation() can fail it through
    // rounding in the sine.
    return approximatelyEquals(identity(), 0);
}

bool AffineTransform::approximatelyEquals(const AffineTransform& o, double tol) const {
    auto near = [tol](double x, double y) { return std::abs(x - y) <= tol; };
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(tx, o.tx) &&
           near(ty, o.ty);
}

std::ostream& operator<<(std::ostream& out, Point p) {
    return out << "(" << p.x << ", " << p.y << ")";
}
std::ostream& operator<<(std::ostream& out, Size s) {
    return out << "(" << s.width << " x " << s.height << ")";
}
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
std::ostream& operator<<(std::ostream& out, const EdgeInsets& e) {
    return out << "(" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << ")";
}

}  // namespace platform
