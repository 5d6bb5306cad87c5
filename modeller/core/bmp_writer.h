// "Save Image": an element's pixel buffer written as a 24-bit BMP.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavro {

// The file name "Save Image" writes for a chosen name: the name itself when
// its extension, from the last dot of its file name, is exactly ".bmp"
// (letter case counts), else the name + ".bmp" ("tex" -> "tex.bmp",
// "tex.BMP" -> "tex.BMP.bmp").
std::string SaveImageFileName(const std::string& chosen);

// A 24-bit uncompressed BMP (14-byte file header, 40-byte info header, no
// colour table) of a width x height surface showing it upright: `rgb` holds
// red, green, blue bytes, rows tightly packed from the surface's bottom row
// up, at least width x height x 3 bytes.
std::string EncodeSurfaceBmp(int width, int height, std::span<const uint8_t> rgb);

// Writes EncodeSurfaceBmp(...) to `fileName`, replacing any file of that
// name without a question.  The file is written beside the target and
// renamed over it, so a failure leaves no partly written file.  False with
// `error` (a sentence for the user) when it cannot be written.
bool SaveSurfaceBmp(const std::string& fileName, int width, int height, std::span<const uint8_t> rgb,
                    std::string& error);

}  // namespace tavro
