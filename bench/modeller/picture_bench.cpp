// Decode time of 4096 x 4096 pictures, generated here: our JPEG reader
// against libjpeg-turbo called directly into a buffer of the same kind, and
// the BMP and TGA readers in bytes of pixel data a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bmp_codec.h"
#include "jpeg_codec.h"
#include "tga_codec.h"

namespace {

using namespace tavro;

constexpr uint32_t kSide = 4096;

// A photo-like picture: smooth colour fields, some edges and fine noise, so
// the JPEG carries a realistic amount of detail.
Picture makePicture(uint32_t channels)
{
    Picture p{.width = kSide, .height = kSide, .channels = channels, .pixels = {}};
    p.pixels.assign(p.rowStride() * kSide, 255);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kSide; ++y) {
        uint8_t* row = p.pixels.data() + size_t(y) * p.rowStride();
        for (uint32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const double fx = x / double(kSide), fy = y / double(kSide);
            const int band = ((x / 512) + (y / 384)) % 2 ? 40 : 0;
            const int r = int(128 + 100 * std::sin(6 * fx + 2 * fy)) + band + noise;
            const int g = int(128 + 90 * std::cos(5 * fy - 3 * fx)) + noise;
            const int b = int(110 + 80 * std::sin(9 * fx * fy)) - band + noise;
            uint8_t* px = row + size_t(x) * channels;
            px[0] = uint8_t(std::clamp(r, 0, 255));
            px[1] = uint8_t(std::clamp(g, 0, 255));
            px[2] = uint8_t(std::clamp(b, 0, 255));
        }
    }
    return p;
}

struct Files {
    std::string jpeg, bmp, tga24, tga32, tgaRle32;
};

const Files& files()
{
    static const Files f = [] {
        const Picture rgb = makePicture(3), rgba = makePicture(4);
        Files out;
        out.jpeg = encodeJpeg(rgb, 90);
        out.bmp = encodeBmp24(rgb);
        out.tga24 = encodeTga(rgb);
        out.tga32 = encodeTga(rgba);
        out.tgaRle32 = encodeTga(rgba, {.runLength = true, .imageId = {}, .footer = true});
        return out;
    }();
    return f;
}

std::span<const uint8_t> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Argument 0: every decode gets fresh memory, as a texture load does, and
// gives it back before the next one.
// Argument 1: the last picture's storage is handed back (decode work alone,
// without the first touch of fresh pages).
// Our readers and the libjpeg peer below keep to the same two rules.
template <PictureResult (*Decode)(std::span<const uint8_t>, std::vector<uint8_t>)>
void decodeLoop(benchmark::State& state, const std::string& file, int bytesPerPixel)
{
    const bool reuse = state.range(0) != 0;
    std::vector<uint8_t> storage;
    if (reuse) storage = Decode(bytesOf(file), {}).picture.pixels;  // touch the pages once, untimed
    for (auto _ : state) {
        PictureResult r = Decode(bytesOf(file), reuse ? std::move(storage) : std::vector<uint8_t>());
        if (!r.ok()) state.SkipWithError(r.detail.c_str());
        benchmark::DoNotOptimize(r.picture.pixels.data());
        if (reuse) storage = std::move(r.picture.pixels);  // otherwise freed with r
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * bytesPerPixel);
}

PictureResult decodeJpegAll(std::span<const uint8_t> b, std::vector<uint8_t> reuse)
{
    return decodeJpeg(b, kMaxExpandedPictureBytes, std::move(reuse));
}

void BM_JpegOurs(benchmark::State& state)
{
    decodeLoop<decodeJpegAll>(state, files().jpeg, 4);
}

// libjpeg-turbo on its own: header, decompress into `out` (resized to the
// picture), top row first.  `colour` is JCS_EXT_RGBA (what a texture takes) or JCS_RGB.
struct JumpErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JumpErrors*>(cinfo->err)->jump, 1);
}

bool libjpegDirect(const std::string& file, J_COLOR_SPACE colour, int components, std::vector<uint8_t>& out)
{
    jpeg_decompress_struct cinfo;
    JumpErrors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jumpOut;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = colour;
    jpeg_start_decompress(&cinfo);
    out.resize(size_t(cinfo.output_width) * cinfo.output_height * components);
    const size_t stride = size_t(cinfo.output_width) * components;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void libjpegLoop(benchmark::State& state, J_COLOR_SPACE colour, int components)
{
    const std::string& file = files().jpeg;
    const bool reuse = state.range(0) != 0;
    std::vector<uint8_t> kept;
    if (reuse) libjpegDirect(file, colour, components, kept);  // touch the pages once, untimed
    for (auto _ : state) {
        // Fresh memory is a new vector each time: assigning an empty one
        // would keep the old capacity and reuse its pages.
        std::vector<uint8_t> fresh;
        std::vector<uint8_t>& out = reuse ? kept : fresh;
        if (!libjpegDirect(file, colour, components, out)) state.SkipWithError("libjpeg failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * components);
}

void BM_JpegLibjpegDirectRgba(benchmark::State& state)
{
    libjpegLoop(state, JCS_EXT_RGBA, 4);
}
void BM_JpegLibjpegDirectRgb(benchmark::State& state)
{
    libjpegLoop(state, JCS_RGB, 3);
}

void BM_Bmp24(benchmark::State& state)
{
    decodeLoop<decodeBmp>(state, files().bmp, 3);
}
void BM_Tga24(benchmark::State& state)
{
    decodeLoop<decodeTga>(state, files().tga24, 3);
}
void BM_Tga32(benchmark::State& state)
{
    decodeLoop<decodeTga>(state, files().tga32, 4);
}
void BM_TgaRunLength32(benchmark::State& state)
{
    decodeLoop<decodeTga>(state, files().tgaRle32, 4);
}

// The platform's price of fresh memory: a 4096 x 4096 x 4 buffer made and
// filled once, the floor under every fresh-memory decode above.
void BM_FreshBuffer(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<uint8_t> v(size_t(kSide) * kSide * 4);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

#define PICTURE_BENCH(fn) BENCHMARK(fn)->ArgName("reuse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
PICTURE_BENCH(BM_JpegOurs);
PICTURE_BENCH(BM_JpegLibjpegDirectRgba);
PICTURE_BENCH(BM_JpegLibjpegDirectRgb);
PICTURE_BENCH(BM_Bmp24);
PICTURE_BENCH(BM_Tga24);
PICTURE_BENCH(BM_Tga32);
PICTURE_BENCH(BM_TgaRunLength32);
BENCHMARK(BM_FreshBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
