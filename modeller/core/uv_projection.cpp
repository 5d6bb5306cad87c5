// Texture coordinates by cylindrical, spherical or planar projection.
#include <cmath>
#include <numbers>

#include "mesh_utils.h"

namespace tavro {

TGLUV ComputeUV(int32_t kind, bool axisX, bool axisY, const TGLCoord& centre, const TGLCoord& size,
                const TGLCoord& position, double repeatV, double repeatU)
{
    // note: the centre's components pair crosswise with the position's.
    const double a = -double(position[2]) - centre[0];
    const double b = -double(position[1]) - centre[1];
    const double c = double(position[0]) - centre[2];

    if (kind == 2 || kind == 3) {
        const double u = axisX ? c / size[2] + 0.5 : a / size[0] + 0.5;
        const double v = axisY ? -c / size[2] + 0.5 : -b / size[1] + 0.5;
        return {float(u), float(v)};
    }
    if (kind != 0 && kind != 1) return {-1.0f, -1.0f};

    // Angle around the chosen axis, cylinder height and sphere latitude.
    double theta, height, latitude;
    if (axisY) {
        theta = std::atan2(-a, c);
        height = -b / size[1] + 0.5;
        latitude = std::atan(b / std::sqrt(a * a + c * c));
    } else if (axisX) {
        theta = std::atan2(c, -b);
        height = -a / size[0] + 0.5;
        latitude = std::atan(a / std::sqrt(c * c + b * b));
    } else {
        theta = std::atan2(-a, -b);
        height = -c / size[2] + 0.5;
        latitude = std::atan(c / std::sqrt(a * a + b * b));
    }
    double u = 1 - theta / (2 * std::numbers::pi);
    if (repeatU != 1.0) u *= repeatU;
    u -= std::floor(u);
    // note: keep u below 1 after the rounding to a Single as well.
    const float uSingle = std::fmin(float(u), std::nextafter(1.0f, 0.0f));
    if (kind == 0) return {uSingle, float(height)};
    double v = std::fabs(0.5 - latitude / std::numbers::pi);
    if (repeatV != 1.0) v *= repeatV;
    return {uSingle, float(v)};
}

}  // namespace tavro
