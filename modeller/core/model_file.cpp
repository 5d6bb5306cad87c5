/*
 * Turns a scene into model-file or OBJ text, writes that text to disk, and decides what Save As,
 * Export and the close question do. Numbers are formatted by hand: putUnsigned and putInt write
 * integers two digits at a time, and putFixed10 gives "%.10f" of a float using integer arithmetic.
 * TextOut collects lines in a block buffer and passes full blocks to a sink. The sink either
 * appends to a string (SceneFileText) or writes to a temporary file (WriteSceneFile). writeScene
 * walks the elements in order and passes a running vertex offset to writeElement, so face indices
 * count over the whole file.
 */
#include "model_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "file_replace.h"
#include "numeric.h"

namespace tavro {

namespace {

constexpr const char* kHeaderLine = "# Tavro 3D model";

// Two decimal digits per entry, "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* putUnsigned(char* p, uint64_t n)
{
    char tmp[24];
    // Digits come out least significant first, so t moves backwards from the end of tmp; 24 bytes
    // hold the 20 digits of the largest uint64_t.
    char* t = tmp + sizeof tmp;
    while (n >= 100) {
        // The pair for a value d from 0 to 99 starts at kDigitPairs[2d], so one division yields
        // two digits. For n = 1234 the loop writes "34" and leaves n = 12, and the branch below
        // writes "12".
        const auto pair = unsigned(n % 100) * 2;
        n /= 100;
        *--t = kDigitPairs[pair + 1];
        *--t = kDigitPairs[pair];
    }
    // One or two digits remain here; a lone digit, including an input of 0, is written by itself.
    if (n >= 10) {
        *--t = kDigitPairs[n * 2 + 1];
        *--t = kDigitPairs[n * 2];
    } else {
        *--t = char('0' + n);
    }
    const size_t len = size_t(tmp + sizeof tmp - t);
    std::memcpy(p, t, len);
    return p + len;
}

char* putInt(char* p, int64_t n)
{
    if (n < 0) {
        *p++ = '-';
        // Negating in unsigned arithmetic avoids overflow for INT64_MIN, whose magnitude has no
        // int64_t form.
        return putUnsigned(p, uint64_t(0) - uint64_t(n));
    }
    return putUnsigned(p, uint64_t(n));
}

// "%.10f" of a float.  A float is m * 2^e with m < 2^24, so value * 10^10 is
// m * 10^10 / 2^-e, whose numerator fits 64 bits: one shift with
// round-half-even gives exactly what printf prints.  Huge and non-finite
// values take the library path.
char* putFixed10(char* p, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const int biased = int((bits >> 23) & 0xFF);
    // Subnormals (biased exponent 0) have no implicit leading bit and use the fixed exponent -149;
    // in both cases the value is m * 2^e.
    const uint64_t m = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int e = biased == 0 ? -149 : biased - 150;
    // Biased 0xFF covers infinity and NaN; above e = 39, m << e could need more than 64 bits
    // because m < 2^24.
    if (biased == 0xFF || e > 39) {
        auto res = std::to_chars(p, p + 400, double(value), std::chars_format::fixed, 10);
        return res.ptr;
    }
    constexpr uint64_t kScale = 10000000000ull;  // 10^10
    uint64_t scaled;                             // round(|value| * 10^10)
    // A non-negative e means the float is a whole number, so all ten fraction places are zero.
    if (e >= 0) {
        if (negative) *p++ = '-';
        p = putUnsigned(p, m << e);
        std::memcpy(p, ".0000000000", 11);
        return p + 11;
    }
    const int k = -e;
    // For 0.5, m = 2^23 and e = -24, so num >> 24 gives 5000000000 with no remainder, which prints
    // as 0.5000000000.
    const uint64_t num = m * kScale;  // < 2^58
    // A shift by 64 or more is undefined in C++, and num < 2^58 puts the true quotient below 2^-6
    // in any case.
    if (k >= 64) {
        scaled = 0;  // below 0.5 after the shift, never a tie
    } else {
        scaled = num >> k;
        const uint64_t rest = num & ((uint64_t(1) << k) - 1);
        const uint64_t half = uint64_t(1) << (k - 1);
        // Rounds up past the halfway point, and on an exact tie only when the kept value is odd.
        if (rest > half || (rest == half && (scaled & 1))) ++scaled;
    }
    if (negative) *p++ = '-';
    p = putUnsigned(p, scaled / kScale);
    *p++ = '.';
    uint64_t frac = scaled % kScale;
    // Five pairs fill the ten fraction places from the right, which keeps leading zeros:
    // 5000000000 is written as the pairs 50, 00, 00, 00, 00 from left to right.
    for (int i = 8; i >= 0; i -= 2) {
        const auto pair = unsigned(frac % 100) * 2;
        frac /= 100;
        p[i] = kDigitPairs[pair];
        p[i + 1] = kDigitPairs[pair + 1];
    }
    return p + 10;
}

// Output buffer that hands full blocks to a sink.
class TextOut {
public:
    static constexpr size_t kBlock = size_t(1) << 20;

    explicit TextOut(std::function<void(const char*, size_t)> sink) : sink_(std::move(sink))
    {
        // done flushes once used_ reaches kBlock, so every room call starts with at least 4096
        // bytes free and ordinary lines never force an extra flush.
        buf_.resize(kBlock + 4096);
    }
    // Room for at least n more characters; returns where to write.
    char* room(size_t n)
    {
        // A request that does not fit flushes first, and one larger than the whole buffer grows
        // it, so long adjacency rows still get one contiguous span. The returned pointer is valid
        // only until the next room or flush.
        if (used_ + n > buf_.size()) {
            flush();
            if (n > buf_.size()) buf_.resize(n);
        }
        return buf_.data() + used_;
    }
    // Marks everything up to `end` as written; flushes a full block.
    void done(char* end)
    {
        // end must lie inside the span that room returned; used_ is recomputed from it, not added
        // to.
        used_ = size_t(end - buf_.data());
        if (used_ >= kBlock) flush();
    }
    void line(const char* text)
    {
        const size_t n = std::strlen(text);
        char* p = room(n + 2);
        std::memcpy(p, text, n);
        p[n] = '\r';
        p[n + 1] = '\n';
        done(p + n + 2);
    }
    void flush()
    {
        if (used_ > 0) sink_(buf_.data(), used_);
        used_ = 0;
    }

private:
    std::function<void(const char*, size_t)> sink_;
    std::vector<char> buf_;
    size_t used_ = 0;
};

char* endLine(char* p)
{
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// "<prefix><n>" line, as "# %d vertices" or "cr %d".
void countLine(TextOut& out, const char* prefix, int64_t n, const char* suffix)
{
    // 64 bytes cover the short literal prefixes and suffixes passed here, a sign, at most 19
    // digits and the CR LF.
    char* p = out.room(64);
    const size_t a = std::strlen(prefix), b = std::strlen(suffix);
    std::memcpy(p, prefix, a);
    p = putInt(p + a, n);
    std::memcpy(p, suffix, b);
    out.done(endLine(p + b));
}

// "<prefix>x y z" in "%.10f" form, as "v ", "vn " and "ce " lines.
void pointLine(TextOut& out, const char* prefix, const TGLCoord& c)
{
    const size_t n = std::strlen(prefix);
    // A huge coordinate takes the library path and stays far below 400 characters, so 1300 bytes
    // hold three coordinates plus the prefix and line end.
    char* p = out.room(1300);
    std::memcpy(p, prefix, n);
    p = putFixed10(p + n, c[0]);
    *p++ = ' ';
    p = putFixed10(p, c[1]);
    *p++ = ' ';
    p = putFixed10(p, c[2]);
    out.done(endLine(p));
}

void writeElement(Scene& scene, TextOut& out, int e, int mode, int64_t offset,
                  const SceneFileOptions& options)
{
    TGeosphera& mesh = scene.live(e);
    // note: the counts say what is in use; never read past the arrays.
    const int64_t V = std::max<int64_t>(0, mesh.vertices_num);
    // faces_num is divided by 3 to match f.size() / 3, the number of index triples; for example,
    // faces_num 300 gives T = 100 face lines.
    const int64_t T = std::max<int64_t>(0, Round(mesh.faces_num / 3.0));
    // Vw and Tw count the entries the arrays really hold. Lines beyond them are still written, as
    // zero points or as faces naming index 1 + offset, so each count line matches the lines that
    // follow it.
    const int64_t Vw = std::min<int64_t>(V, int64_t(mesh.v.size()));
    const int64_t Tw = std::min<int64_t>(T, int64_t(mesh.f.size() / 3));

    {
        // The name line keeps a trailing space before CR LF, as the format in the header lists.
        char* p = out.room(mesh.nome.size() + 8);
        *p++ = 'g';
        *p++ = ' ';
        std::memcpy(p, mesh.nome.data(), mesh.nome.size());
        p += mesh.nome.size();
        *p++ = ' ';
        out.done(endLine(p));
    }
    if (options.colourAndCentre) {
        countLine(out, "cr ", mesh.cor.R, "");
        countLine(out, "cg ", mesh.cor.G, "");
        countLine(out, "cb ", mesh.cor.B, "");
        countLine(out, "ca ", mesh.cor.A, "");
        TGLCoord centre{};
        // ObjectCentroid may show an error and leave centre unchanged; the zero-initialised value
        // is then written.
        ObjectCentroid(scene, e, centre);
        pointLine(out, "ce ", centre);
    }
    countLine(out, "# ", V, " vertices");
    out.line("");
    for (int64_t i = 0; i < V; ++i) pointLine(out, "v ", i < Vw ? mesh.v[size_t(i)] : TGLCoord{});
    out.line("");
    for (int64_t i = 0; i < V; ++i) {
        // A missing texture coordinate prints as 0 0, so there is still one vt line per vertex.
        const TGLUV uv = size_t(i) < mesh.map.size() ? mesh.map[size_t(i)] : TGLUV{};
        char* p = out.room(900);
        std::memcpy(p, "vt ", 3);
        p = putFixed10(p + 3, uv[0]);
        *p++ = ' ';
        p = putFixed10(p, uv[1]);
        out.done(endLine(p));
    }
    out.line("");
    if (mode == kWriteObj) {
        // Every corner names its vertex's normal ("f a/a/a"): one "vn" line
        // per vertex, so readers that check the numbers find each one.
        for (int64_t i = 0; i < V; ++i)
            pointLine(out, "vn ", size_t(i) < mesh.vn.size() ? mesh.vn[size_t(i)] : TGLCoord{});
        out.line("");
    }
    countLine(out, "# ", T, " faces");
    out.line("");
    for (int64_t t = 0; t < T; ++t) {
        char* p = out.room(128);
        *p++ = 'f';
        for (int k = 0; k < 3; ++k) {
            // Indices become 1-based and are shifted by offset, the count of vertices in earlier
            // blocks: with 10 vertices before this block, local index 0 becomes 11.
            const int64_t n = t < Tw ? int64_t(mesh.f[size_t(3 * t + k)]) + 1 + offset : 1 + offset;
            *p++ = ' ';
            p = putInt(p, int32_t(n));
            // In OBJ mode the same number serves as vertex, texture and normal index, which
            // matches because vt and vn lines are written one per vertex.
            if (mode == kWriteObj) {
                *p++ = '/';
                p = putInt(p, int32_t(n));
                *p++ = '/';
                p = putInt(p, int32_t(n));
            }
        }
        out.done(endLine(p));
    }
    if (mode == kWriteObj) return;

    out.line("");
    countLine(out, "# ", V, " adjacent");
    out.line("");
    // A vertex without an adjacency row gets width entries of -1; width is at least 1.
    const size_t width = size_t(std::max(1, scene.AdjWidth));
    for (int64_t i = 0; i < V; ++i) {
        const bool have = size_t(i) < mesh.adj.size();
        const size_t n = have ? mesh.adj[size_t(i)].size() : width;
        // Each entry needs at most 11 characters for an int32 plus its space, hence 12 per entry.
        char* p = out.room(n * 12 + 8);
        *p++ = 'a';
        for (size_t k = 0; k < n; ++k) {
            *p++ = ' ';
            p = putInt(p, have ? int32_t(mesh.adj[size_t(i)][k]) : -1);
        }
        out.done(endLine(p));
    }
}

void writeScene(Scene& scene, TextOut& out, int mode, const SceneFileOptions& options)
{
    out.line(kHeaderLine);
    out.line("# ");
    out.line("");
    int64_t offset = 0;
    // LastElement is clamped to the elements that exist, so an out-of-range value cannot index
    // past Geospheres.
    const int last = std::min<int>(scene.LastElement, int(scene.Geospheres.size()) - 1);
    for (int e = 0; e <= last; ++e) {
        // Elements with fewer than two levels are skipped and add nothing to offset, so later face
        // indices still match the v lines written.
        if (scene.Geospheres[e].size() < 2) continue;
        writeElement(scene, out, e, mode, offset, options);
        // Negative counts add nothing, matching the clamped V that writeElement writes.
        offset += std::max(0, scene.live(e).vertices_num);
    }
    // Passes the final partial block; without this call the end of the text never reaches the
    // sink.
    out.flush();
}

bool hasVertices(const Scene& scene)
{
    // Only element 0 is checked; later elements may still be empty.
    return !scene.Geospheres.empty() && scene.Geospheres[0].size() >= 2 && scene.live(0).vertices_num > 0;
}

[[noreturn]] void throwIo(const std::string& what, const std::string& path)
{
    const int err = errno;  // before building the message, which may change it
    throw std::system_error(err, std::generic_category(), what + " " + path);
}

// A file descriptor closed on scope exit unless released.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void appendFixed10(std::string& out, float value)
{
    // 400 bytes match the span putFixed10 gives to_chars for huge and non-finite values.
    char buf[400];
    out.append(buf, putFixed10(buf, value));
}

void ObjectCentroid(Scene& scene, int element, TGLCoord& centre)
{
    const TGeosphera& mesh = scene.live(element);
    if (mesh.vertices_num <= 0) {
        centre = {0, 0, 0};
        return;
    }
    if (size_t(mesh.vertices_num) > mesh.v.size()) {
        scene.services->showMessage(kCentroidErrorMessage, "");
        return;
    }
    float sx = 0, sy = 0, sz = 0;
    for (int32_t i = 0; i < mesh.vertices_num; ++i) {
        sx += mesh.v[size_t(i)][0];
        sy += mesh.v[size_t(i)][1];
        sz += mesh.v[size_t(i)][2];
    }
    const float n = float(mesh.vertices_num);
    centre = {sx / n, sy / n, sz / n};
}

std::string SceneFileText(Scene& scene, int mode, const SceneFileOptions& options)
{
    std::string text;
    // The sink appends each flushed block, so text is complete once writeScene's final flush has
    // run.
    TextOut out([&text](const char* data, size_t n) { text.append(data, n); });
    writeScene(scene, out, mode, options);
    return text;
}

bool WriteSceneFile(Scene& scene, const std::string& fileName, int mode)
{
    namespace fs = std::filesystem;
    if (!hasVertices(scene)) {
        scene.services->showMessage(kNoElementsMessage, "");
        return false;
    }
    // Write beside the target, then rename over it: a failed write never
    // leaves a half-written file in place of the user's model.  A link
    // stays a link: the file it points to is the target.
    std::string target;
    if (!ResolveSaveTarget(fileName, target)) throwIo("Cannot create file", fileName);
    const std::string shown = SaveTargetDescription(fileName, target);
    std::string tmpName;
    Fd file;
    // tmpName is filled here so the catch below can remove the temporary if anything later fails.
    file.fd = CreateReplacementFile(target, tmpName);
    if (file.fd < 0) throwIo("Cannot create file", shown);
    try {
        const int fd = file.fd;
        // The sink loops because write may take only part of the data, and it retries on EINTR.
        // Any other error throws out through TextOut and writeScene into the catch below.
        TextOut out([&](const char* data, size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, data, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throwIo("Cannot write file", fileName);
                }
                data += w;
                n -= size_t(w);
            }
        });
        // Default SceneFileOptions turn colour and centre on, so saved files always carry cr, cg,
        // cb, ca and ce lines.
        writeScene(scene, out, mode, SceneFileOptions{});
        const int fdToClose = file.fd;
        // fd is cleared before close, so the Fd destructor does not close the descriptor a second
        // time when close fails and throws.
        file.fd = -1;
        if (::close(fdToClose) != 0) throwIo("Cannot write file", fileName);
        // The rename comes only after a successful close, so the target is replaced only by
        // complete data.
        if (::rename(tmpName.c_str(), target.c_str()) != 0) throwIo("Cannot replace file", shown);
    } catch (...) {
        std::error_code ec;
        // Removal errors go into ec and are ignored, so the original exception is the one
        // rethrown.
        fs::remove(tmpName, ec);
        throw;
    }
    return true;
}

// ---- File commands -------------------------------------------------------

std::string SaveAsFileName(const std::string& chosen)
{
    const auto dot = chosen.rfind('.');
    // Only the text from the last dot on is compared, case-sensitively: "a.rvx" stays as it is,
    // while "a.RVX" becomes "a.RVX.rvx".
    if (dot != std::string::npos && chosen.compare(dot, std::string::npos, ".rvx") == 0) return chosen;
    return chosen + ".rvx";
}

std::string ExportFileName(const std::string& chosen)
{
    // The extension is appended unconditionally, so "m.obj" becomes "m.obj.obj".
    return chosen + ".obj";
}

std::string ReplaceQuestion(const std::string& target)
{
    return "The file " + target + " already exists, do you want to replace?";
}

std::string SaveAsCommand(Scene& scene, const std::string& chosen,
                          const std::function<bool(const std::string& question)>& confirmReplace)
{
    if (chosen.empty()) return {};
    const std::string target = SaveAsFileName(chosen);
    std::error_code ec;
    // An error while checking counts as absent, so no question is asked and the write goes ahead.
    if (std::filesystem::exists(target, ec) && !confirmReplace(ReplaceQuestion(target))) return {};
    // false from WriteSceneFile, which means an empty scene, gives "" just like a cancelled
    // dialog.
    return WriteSceneFile(scene, target, kWriteModelFile) ? target : std::string();
}

std::string ExportCommand(Scene& scene, const std::string& chosen)
{
    if (chosen.empty()) return {};
    const std::string target = ExportFileName(chosen);
    return WriteSceneFile(scene, target, kWriteObj) ? target : std::string();
}

CloseDecision FormCloseDecision(Scene& scene, SaveAnswer answer,
                                const std::function<std::string()>& chooseSaveName)
{
    CloseDecision d;
    switch (answer) {
        case SaveAnswer::Cancel:
            return d;
        case SaveAnswer::No:
            d.close = true;
            return d;
        case SaveAnswer::Yes:
            break;
    }
    const std::string chosen = chooseSaveName();
    // A cancelled dialog returns "", and the window then closes without saving.
    if (!chosen.empty()) {
        try {
            // The return value is ignored: for an empty scene nothing is written, yet the window
            // still closes below.
            WriteSceneFile(scene, SaveAsFileName(chosen), kWriteModelFile);
        } catch (const std::exception& ex) {
            d.error = ex.what();
            return d;  // the window stays open
        }
    }
    d.close = true;
    return d;
}

}  // namespace tavro
