#include "bmp_writer.h"

#include <cassert>
#include <cstring>
#include <filesystem>

#include "bmp_codec.h"
#include "file_replace.h"

namespace tavro {

std::string SaveImageFileName(const std::string& chosen)
{
    const std::string name = std::filesystem::path(chosen).filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".bmp") == 0) return chosen;
    return chosen + ".bmp";
}

std::string EncodeSurfaceBmp(int width, int height, std::span<const uint8_t> rgb)
{
    assert(width >= 0 && height >= 0);
    const size_t rowBytes = size_t(width) * 3;
    assert(rgb.size() >= rowBytes * size_t(height));
    // A BMP stores its rows bottom-up as well: buffer row y is stored row y,
    // so the surface's top row becomes the picture's first row.
    Picture picture;
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    picture.channels = 3;
    const size_t stride = picture.rowStride();
    picture.pixels.assign(stride * size_t(height), 0);
    for (size_t y = 0; y < size_t(height); ++y)
        std::memcpy(picture.pixels.data() + y * stride, rgb.data() + y * rowBytes, rowBytes);
    return encodeBmp24(picture);
}

bool SaveSurfaceBmp(const std::string& fileName, int width, int height, std::span<const uint8_t> rgb,
                    std::string& error)
{
    return ReplaceFile(fileName, EncodeSurfaceBmp(width, height, rgb), error);
}

}  // namespace tavro
