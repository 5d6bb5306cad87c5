// The modeller's program icon "Tavro3D.png" (128 x 128, RGBA): a clay ball
// with one sculpted groove on a dark rounded tile.  Desktop entries name it
// beside the program; the PNG is written by a small encoder of our own
// (stored deflate blocks: the picture is small and never read by us).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "asset_registry.h"
#include "picture_canvas.h"

namespace tavro::assetgen {

namespace {

constexpr uint32_t kSide = 128;

// --- PNG -------------------------------------------------------------------

uint32_t crc32(const std::string& bytes, std::size_t from)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

void putChunk(std::string& png, const char* type, const std::string& data)
{
    putBe32(png, uint32_t(data.size()));
    const std::size_t typeAt = png.size();
    png.append(type, 4);
    png += data;
    putBe32(png, crc32(png, typeAt));
}

// An RGBA picture as PNG: 8 bits a channel, no interlace, filter 0 on every
// row, the zlib stream made of stored blocks.
std::string encodePng(const Picture& pic)
{
    std::string raw;
    for (uint32_t y = 0; y < pic.height; ++y) {
        raw.push_back('\0');  // filter: none
        const uint8_t* row = pic.pixels.data() + std::size_t(pic.height - 1 - y) * pic.rowStride();
        raw.append(reinterpret_cast<const char*>(row), std::size_t(pic.width) * 4);
    }
    std::string zlib("\x78\x01", 2);
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        zlib.push_back(at + n == raw.size() ? '\1' : '\0');  // BFINAL, stored
        zlib.push_back(char(n & 0xFF));
        zlib.push_back(char(n >> 8));
        zlib.push_back(char(~n & 0xFF));
        zlib.push_back(char((~n >> 8) & 0xFF));
        zlib.append(raw, at, n);
        at += n;
    }
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(zlib, (b << 16) | a);

    std::string header;
    putBe32(header, pic.width);
    putBe32(header, pic.height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filter 0, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return png;
}

// --- Drawing ---------------------------------------------------------------

// The tile: a rounded square with a vertical dark blue-grey gradient.
bool shadeTile(double x, double y, Rgba& out)
{
    const double half = kSide / 2.0 - 4, radius = 22;
    const double dx = std::max(std::abs(x - kSide / 2.0) - (half - radius), 0.0);
    const double dy = std::max(std::abs(y - kSide / 2.0) - (half - radius), 0.0);
    if (std::hypot(dx, dy) > radius) return false;
    const double t = y / kSide;
    out = {float(0.16 - 0.08 * t), float(0.19 - 0.08 * t), float(0.25 - 0.09 * t), 1};
    return true;
}

// The ball: clay lit from the upper left, a groove drawn across it as a brush
// stroke would carve it (the normal bends towards the groove's sides).
bool shadeBall(double x, double y, Rgba& out)
{
    const double cx = kSide / 2.0, cy = kSide / 2.0 + 2, r = 46;
    const double u = (x - cx) / r, v = (y - cy) / r;
    const double rr = u * u + v * v;
    if (rr >= 1) return false;
    double nx = u, ny = v, nz = std::sqrt(1 - rr);
    // The groove follows the curve v = 0.35 sin(2.2 u) - 0.05.
    const double across = v - (0.35 * std::sin(2.2 * u) - 0.05);
    const double width = 0.13;
    if (std::abs(across) < width) {
        const double s = across / width;  // -1 .. 1 across the groove
        const double slope = -std::sin(s * 3.14159265358979) * 0.55;
        ny += slope;
        nz -= 0.25 * (1 - s * s);
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    const double lx = -0.5, ly = -0.6, lz = 0.62;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
    const double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 36);
    const double rim = std::pow(1 - nz, 3) * 0.3;
    const double base[3] = {0.72, 0.55, 0.46};
    for (int i = 0; i < 3; ++i)
        out[i] =
            float(std::min(1.0, base[i] * (0.15 + 0.85 * diffuse) + 0.4 * spec + rim * (i == 2 ? 0.9 : 0.5)));
    out[3] = 1;
    return true;
}

Picture iconPicture()
{
    return renderPicture(kSide, kSide, 4, 4, [](double x, double y) {
        Rgba c{0, 0, 0, 0};
        if (shadeBall(x, y, c)) return c;
        if (shadeTile(x, y, c)) return c;
        return Rgba{0, 0, 0, 0};
    });
}

bool writeIcon(const std::filesystem::path& folder)
{
    return writeFileIfChanged(folder / "Tavro3D.png", encodePng(iconPicture()));
}

const AssetRegistrar kIcon("program icon", writeIcon);

}  // namespace

}  // namespace tavro::assetgen
