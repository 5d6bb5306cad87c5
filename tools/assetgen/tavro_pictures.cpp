// The modeller's pictures: the eight brush pictures (32-bit TGA with alpha),
// the blank texture "circ0.bmp", and the splash and About pictures (JPEG).
// Everything is drawn here from shading functions; nothing is copied in.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "asset_registry.h"
#include "bmp_codec.h"
#include "jpeg_codec.h"
#include "picture_canvas.h"
#include "tga_codec.h"

namespace tavro::assetgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Rgba kClear{1, 1, 1, 0};

// Brushes are white; their alpha is the stamp's shape, so the paint colour
// shows through unchanged and the alpha weights it.
Rgba white(double alpha)
{
    return {1, 1, 1, float(alpha)};
}

// (x, y) relative to the centre of a w x h picture, in units of its half
// shorter side: the unit disc touches the picture's edges.
struct Centred {
    double u, v, d;
};
Centred centred(double x, double y, uint32_t w, uint32_t h)
{
    const double r = std::min(w, h) / 2.0;
    const double u = (x - w / 2.0) / r, v = (y - h / 2.0) / r;
    return {u, v, std::hypot(u, v)};
}

// A hard round dab with a crisp anti-aliased rim.
Picture roundBrush()
{
    return renderPicture(
        36, 36, 4, 4, [](double x, double y) { return centred(x, y, 36, 36).d <= 0.92 ? white(1) : kClear; });
}

// A soft dab: full in the middle, fading to nothing at the rim.
Picture softBrush()
{
    return renderPicture(36, 36, 4, 4, [](double x, double y) {
        const double d = centred(x, y, 36, 36).d;
        return d >= 1 ? kClear : white(0.5 + 0.5 * std::cos(kPi * d));
    });
}

// A diffuse dab: scattered specks, denser and stronger towards the middle.
Picture diffuseBrush()
{
    return renderPicture(36, 36, 4, 1, [](double x, double y) {
        const double d = centred(x, y, 36, 36).d;
        if (d >= 1) return kClear;
        const double density = 0.85 * (1 - d * d);
        const int ix = int(x), iy = int(y);
        if (hashNoise(ix, iy, 11) >= density) return kClear;
        return white((0.35 + 0.65 * hashNoise(ix, iy, 23)) * (1 - d));
    });
}

// A distorted blob: a soft dab whose rim wobbles with the angle.
Picture disformBrush()
{
    return renderPicture(36, 36, 4, 4, [](double x, double y) {
        const Centred c = centred(x, y, 36, 36);
        const double a = std::atan2(c.v, c.u);
        const double rim =
            0.74 + 0.13 * std::sin(3 * a + 0.4) + 0.08 * std::cos(5 * a - 1.0) + 0.04 * std::sin(7 * a);
        const double t = c.d / rim;
        return t >= 1 ? kClear : white(smoothstep(1.0, 0.55, t));
    });
}

// Stones: irregular cells (nearest of jittered grid points) separated by
// clear mortar lines; each stone a different grey, brighter in its middle.
Picture stonesBrush()
{
    constexpr double kCell = 46;
    constexpr double kMortar = 2.5;
    return renderPicture(360, 358, 4, 3, [](double x, double y) {
        const int cx = int(std::floor(x / kCell)), cy = int(std::floor(y / kCell));
        double d1 = 1e9, d2 = 1e9;
        int bestX = 0, bestY = 0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int gx = cx + i, gy = cy + j;
                const double fx = (gx + 0.15 + 0.7 * hashNoise(gx, gy, 5)) * kCell;
                const double fy = (gy + 0.15 + 0.7 * hashNoise(gx, gy, 7)) * kCell;
                const double d = std::hypot(x - fx, y - fy);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    bestX = gx;
                    bestY = gy;
                } else if (d < d2) {
                    d2 = d;
                }
            }
        }
        // Half the difference of the two nearest distances approximates the
        // distance to the cell border.
        const double border = (d2 - d1) / 2;
        if (border < kMortar) return kClear;
        const double grey = 0.55 + 0.4 * hashNoise(bestX, bestY, 13);
        const double dome = 0.7 + 0.3 * smoothstep(kMortar, kMortar + 14, border);
        const double grain = 0.9 + 0.1 * valueNoise(x / 3, y / 3, 17);
        const float g = float(grey * dome * grain);
        return Rgba{g, g, g, 1};
    });
}

// Parallel lines: horizontal stripes with soft edges, 16 pixels apart.
Picture linesBrush()
{
    return renderPicture(256, 256, 4, 4, [](double, double y) {
        const double phase = std::fmod(y, 16.0);
        const double fromCentre = std::abs(phase - 8.0);  // 0 at a line's middle
        return white(smoothstep(4.0, 2.5, fromCentre));
    });
}

// A ring: a hard annulus.
Picture discBrush()
{
    return renderPicture(36, 36, 4, 4, [](double x, double y) {
        const double d = centred(x, y, 36, 36).d;
        return d >= 0.58 && d <= 0.92 ? white(1) : kClear;
    });
}

// Whether (u, v) lies inside a five-pointed star, one point up (v down).
bool insideStar(double u, double v, double outer, double inner)
{
    const double r = std::hypot(u, v);
    if (r > outer) return false;
    // Angle from the upward direction, folded into one of ten half-points.
    double a = std::atan2(u, -v);
    const double sector = 2 * kPi / 5;
    a = std::fmod(std::abs(a), sector);
    if (a > sector / 2) a = sector - a;
    // Edge from the tip (angle 0, radius outer) to the notch (angle sector/2, radius inner).
    const double tipX = 0, tipY = outer;
    const double notchX = inner * std::sin(sector / 2), notchY = inner * std::cos(sector / 2);
    const double px = r * std::sin(a), py = r * std::cos(a);
    const double cross = (notchX - tipX) * (py - tipY) - (notchY - tipY) * (px - tipX);
    return cross <= 0;
}

// A five-pointed star, filled.
Picture starBrush()
{
    return renderPicture(360, 358, 4, 3, [](double x, double y) {
        const Centred c = centred(x, y, 360, 358);
        return insideStar(c.u, c.v, 0.95, 0.4) ? white(1) : kClear;
    });
}

// --- Splash and About --------------------------------------------------------

// A clay-coloured sculpted ball lit from the upper left, its surface
// rippled by a few low waves; `lx`, `ly` give the ball's centre and `r` its
// radius in pixels.  Returns false outside the ball.
bool shadeBall(double x, double y, double cx, double cy, double r, Rgba& out)
{
    const double u = (x - cx) / r, v = (y - cy) / r;
    const double rr = u * u + v * v;
    if (rr >= 1) return false;
    const double w = std::sqrt(1 - rr);
    // Normal of the sphere, bent by ripples that follow the surface.
    double nx = u, ny = v, nz = w;
    const double ripple =
        0.16 * std::sin(9 * u + 4 * v) * std::cos(7 * v - 3 * w) + 0.08 * std::sin(13 * w + 5 * u);
    nx += ripple * 0.6;
    ny += ripple * 0.4;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    // Light from the upper left, viewer along +z.
    const double lx = -0.5, ly = -0.6, lz = 0.62;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
    // Blinn half vector.
    double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 40);
    const double rim = std::pow(1 - nz, 3) * 0.35;
    const double base[3] = {0.60, 0.50, 0.50};
    for (int i = 0; i < 3; ++i)
        out[i] = float(
            std::min(1.0, base[i] * (0.12 + 0.88 * diffuse) + 0.45 * spec + rim * (i == 2 ? 0.9 : 0.5)));
    out[3] = 1;
    return true;
}

// Dark blue-grey backdrop with a soft glow around (gx, gy).
Rgba backdrop(double x, double y, double height, double gx, double gy, double glowRadius)
{
    const double t = y / height;
    const double glow = std::exp(-std::pow(std::hypot(x - gx, y - gy) / glowRadius, 2)) * 0.22;
    return {float(0.10 - 0.05 * t + glow * 0.55), float(0.12 - 0.05 * t + glow * 0.6),
            float(0.16 - 0.06 * t + glow), 1};
}

struct TitleLayout {
    double bandTop, bandBottom;  // the title band across the picture
    double titleX, titleY, titleScale;
    double subX, subY, subScale;
    const char* subtitle;
};

// Backdrop, title band, ball and the two lines of text.
Rgba titledPicture(double x, double y, double height, const TitleLayout& t, double ballX, double ballY,
                   double ballR)
{
    Rgba c = backdrop(x, y, height, ballX, ballY, ballR * 1.8);
    // The band: a translucent teal strip with bright hairlines at its edges.
    if (y >= t.bandTop && y < t.bandBottom) {
        const double k = 0.55;
        const double s = (y - t.bandTop) / (t.bandBottom - t.bandTop);
        const Rgba band{float(0.05 + 0.05 * s), float(0.30 - 0.08 * s), float(0.36 - 0.08 * s), 1};
        for (int i = 0; i < 3; ++i) c[i] = float(c[i] * (1 - k) + band[i] * k);
        if (y < t.bandTop + 1.5 || y >= t.bandBottom - 1.5) c = {0.55f, 0.85f, 0.9f, 1};
    }
    Rgba ball;
    if (shadeBall(x, y, ballX, ballY, ballR, ball)) c = ball;
    // Text with a one-unit drop shadow.
    const char* title = "TAVRO 3D";
    if (textCovers(title, (x - t.titleX) / t.titleScale, (y - t.titleY) / t.titleScale))
        return {0.97f, 0.97f, 0.95f, 1};
    if (textCovers(title, (x - t.titleX) / t.titleScale - 0.35, (y - t.titleY) / t.titleScale - 0.35))
        return {0.02f, 0.05f, 0.07f, 1};
    if (textCovers(t.subtitle, (x - t.subX) / t.subScale, (y - t.subY) / t.subScale))
        return {0.75f, 0.92f, 0.95f, 1};
    return c;
}

Picture splashPicture()
{
    const TitleLayout t{96, 206, 40, 106, 9, 44, 181, 2.5, "SCULPTING MODELLER"};
    return renderPicture(749, 282, 3, 3,
                         [&](double x, double y) { return titledPicture(x, y, 282, t, 596, 141, 112); });
}

Picture aboutPicture()
{
    const TitleLayout t{62, 170, 34, 72, 8, 38, 142, 2, "MODELLER BETA 4.0"};
    return renderPicture(639, 240, 3, 3,
                         [&](double x, double y) { return titledPicture(x, y, 240, t, 520, 100, 82); });
}

bool writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "assetgen: nothing encoded for %s\n", path.c_str());
        return false;
    }
    return writeFileIfChanged(path, bytes);
}

bool writeBrushes(const std::filesystem::path& folder)
{
    struct Brush {
        const char* file;
        Picture (*draw)();
    };
    const Brush brushes[] = {
        {"round.tga", roundBrush},     {"soft.tga", softBrush},     {"diffuse.tga", diffuseBrush},
        {"disform.tga", disformBrush}, {"stones.tga", stonesBrush}, {"lines.tga", linesBrush},
        {"disc.tga", discBrush},       {"star.tga", starBrush},
    };
    bool ok = true;
    for (const Brush& b : brushes) ok = writeBytes(folder / b.file, encodeTga(b.draw())) && ok;
    ok = writeBytes(folder / "circ0.bmp", encodeBlankBmp(512, 512)) && ok;
    return ok;
}

bool writeWindowPictures(const std::filesystem::path& folder)
{
    bool ok = writeBytes(folder / "splash.jpg", encodeJpeg(splashPicture(), 92));
    ok = writeBytes(folder / "about.jpg", encodeJpeg(aboutPicture(), 92)) && ok;
    return ok;
}

const AssetRegistrar kBrushes("brush pictures", writeBrushes);
const AssetRegistrar kWindowPictures("splash and About pictures", writeWindowPictures);

}  // namespace

}  // namespace tavro::assetgen
