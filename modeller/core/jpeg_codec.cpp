#include "jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace tavro {

namespace {

// note: libjpeg reports errors by calling error_exit, which must not
// return; ours jumps back to the setjmp of the function running the codec.
// Those functions keep every value that outlives the jump in objects of
// their callers (passed by reference) and construct no C++ object after
// the setjmp, so the jump skips no destructor.
constexpr int kMaxScans = 1000;

struct CodecErrors {
    jpeg_error_mgr mgr;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

CodecErrors& errorsOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<CodecErrors*>(cinfo->err);
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    CodecErrors& e = errorsOf(cinfo);
    cinfo->err->format_message(cinfo, e.message);
    std::longjmp(e.jump, 1);
}

// Warnings (corrupt data, data ending early) are neither printed nor fatal.
void outputMessage(j_common_ptr) {}

// A stream of endless tiny scans is cut off instead of decoded for ever.
void limitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        CodecErrors& e = errorsOf(cinfo);
        std::snprintf(e.message, sizeof e.message, "more than %d scans", kMaxScans);
        std::longjmp(e.jump, 1);
    }
}

void installErrors(CodecErrors& e, jpeg_common_struct& cinfo)
{
    cinfo.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = errorExit;
    e.mgr.output_message = outputMessage;
    e.progress = {};
    e.progress.progress_monitor = limitScans;
    e.message[0] = '\0';
}

// Adobe CMYK is stored inverted: the stored value is 255 - ink.
void cmykToRgba(uint8_t* px, size_t count, bool inverted)
{
    for (size_t i = 0; i < count; ++i, px += 4) {
        unsigned c = px[0], m = px[1], y = px[2], k = px[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        px[0] = uint8_t((c * k + 127) / 255);
        px[1] = uint8_t((m * k + 127) / 255);
        px[2] = uint8_t((y * k + 127) / 255);
        px[3] = 255;
    }
}

// Bytes of the coefficient buffer libjpeg keeps for the whole picture when
// it is coded in more than one scan: a 64-coefficient block (JBLOCK) for
// each 8 x 8 block of each channel, the block rows and columns of a channel
// rounded up to its sampling factors.  Zero for a single-scan picture, which
// libjpeg decodes a band of rows at a time.  Valid once the headers are read.
uint64_t coefficientBufferBytes(jpeg_decompress_struct& cinfo)
{
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const auto roundUp = [](uint64_t n, uint64_t step) { return (n + step - 1) / step * step; };
        bytes += roundUp(comp.width_in_blocks, uint64_t(comp.h_samp_factor)) *
                 roundUp(comp.height_in_blocks, uint64_t(comp.v_samp_factor)) * sizeof(JBLOCK);
    }
    return bytes;
}

bool runDecoder(jpeg_decompress_struct& cinfo, CodecErrors& errors, std::span<const uint8_t> bytes,
                size_t maxExpandedBytes, PictureResult& r)
{
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &errors.progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors.message, sizeof errors.message, "no picture in the stream");
        return false;
    }
    // note: a frame header of a few bytes may declare up to 65,500 x 65,500
    // pixels; refused here, before the decoder or we allocate for them.  The
    // decoder's coefficient buffer (jpeg_start_decompress takes it) and our
    // picture are alive together, so both count against the one bound.
    const uint64_t pictureBytes = uint64_t(cinfo.image_width) * cinfo.image_height * 4;
    if (cinfo.image_width > kMaxPictureSide || cinfo.image_height > kMaxPictureSide ||
        expandsPastBound(pictureBytes + coefficientBufferBytes(cinfo), bytes.size(), maxExpandedBytes)) {
        std::snprintf(errors.message, sizeof errors.message, "picture too large");
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);

    Picture& pic = r.picture;
    pic.width = cinfo.output_width;
    pic.height = cinfo.output_height;
    pic.channels = 4;
    pic.pixels.resize(size_t(pic.width) * pic.height * 4);
    const size_t stride = size_t(pic.width) * 4;
    // Picture rows come top first; the bottom row goes first in the buffer.
    while (cinfo.output_scanline < pic.height) {
        JSAMPROW rows[8];
        const unsigned count = std::min(8u, pic.height - cinfo.output_scanline);
        for (unsigned k = 0; k < count; ++k)
            rows[k] = pic.pixels.data() + size_t(pic.height - 1 - (cinfo.output_scanline + k)) * stride;
        if (jpeg_read_scanlines(&cinfo, rows, count) == 0) {
            std::snprintf(errors.message, sizeof errors.message, "decoder stalled");
            return false;
        }
    }
    if (cmyk) cmykToRgba(pic.pixels.data(), size_t(pic.width) * pic.height, cinfo.saw_Adobe_marker);
    jpeg_finish_decompress(&cinfo);
    return true;
}

struct EncodedBytes {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_scan_info scans[MAX_COMPS_IN_SCAN] = {};  // the script of JpegScans::kPerChannel
};

bool runEncoder(jpeg_compress_struct& cinfo, CodecErrors& errors, const Picture& pic, int quality,
                JpegColour colour, JpegLayout layout, EncodedBytes& out)
{
    if (setjmp(errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out.data, &out.size);
    cinfo.image_width = pic.width;
    cinfo.image_height = pic.height;
    cinfo.input_components = int(pic.channels);
    cinfo.in_color_space = colour == JpegColour::kCmyk ? JCS_CMYK
                           : pic.channels == 4         ? JCS_EXT_RGBA
                                                       : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (colour == JpegColour::kGrey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (layout.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    // note: libjpeg reads the scan script up to jpeg_finish_compress; it
    // lives in `out`, which outlasts the encoder.
    if (layout.scans == JpegScans::kProgressive) jpeg_simple_progression(&cinfo);
    if (layout.scans == JpegScans::kPerChannel) {
        for (int c = 0; c < cinfo.num_components; ++c) out.scans[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = out.scans;
        cinfo.num_scans = cinfo.num_components;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = pic.rowStride();
    while (cinfo.next_scanline < pic.height) {
        // The buffer is bottom-up; the file is top first.
        auto* row =
            const_cast<uint8_t*>(pic.pixels.data() + size_t(pic.height - 1 - cinfo.next_scanline) * stride);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

PictureResult decodeJpeg(std::span<const uint8_t> bytes, size_t maxExpandedBytes, std::vector<uint8_t> reuse)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    CodecErrors errors;
    installErrors(errors, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    PictureResult r;
    r.picture.pixels = std::move(reuse);
    bool ok = false;
    try {
        ok = runDecoder(cinfo, errors, bytes, maxExpandedBytes, r);
    } catch (const std::bad_alloc&) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        r.picture = {};
        r.error = PictureError::kJpegRead;
        r.detail = errors.message;
    }
    return r;
}

PictureResult loadJpegFile(const std::string& fileName)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(fileName, bytes)) {
        PictureResult r;
        r.error = PictureError::kJpegRead;
        r.detail = "cannot read the file";
        return r;
    }
    return decodeJpeg(bytes);
}

std::string encodeJpeg(const Picture& picture, int quality, JpegColour colour, JpegLayout layout)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    CodecErrors errors;
    installErrors(errors, *reinterpret_cast<jpeg_common_struct*>(&cinfo));
    EncodedBytes out;
    const bool ok = runEncoder(cinfo, errors, picture, quality, colour, layout, out);
    jpeg_destroy_compress(&cinfo);
    std::string bytes;
    if (ok) bytes.assign(reinterpret_cast<const char*>(out.data), out.size);
    std::free(out.data);
    return bytes;
}

}  // namespace tavro
