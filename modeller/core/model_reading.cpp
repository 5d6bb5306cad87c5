#include "model_reading.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>

#include "large_buffers.h"
#include "model_line_reader.h"
#include "model_loader.h"

namespace tavro {

void GroupReading::closeOpenRow()
{
    if (hasOpenRow) mesh.adj.appendRow(openRow);
    hasOpenRow = false;
    openRow = {};
}

namespace {

[[noreturn]] void fail()
{
    throw LoadFailure{};
}

// Numbers and corners are separated by runs of blanks and tabs.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Lines are classified by the first two characters of one line buffer that
// every line overwrites only as far as it reaches: an empty line keeps the
// kind of the line before it (and is then a line of that kind without
// content), a one-character line keeps the second character.
struct LineKind {
    char c0 = 0, c1 = 0;
    void take(std::string_view line)
    {
        if (!line.empty()) c0 = line[0];
        if (line.size() > 1) c1 = line[1];
    }
};

// The text of `line` from character `from` on (empty for a shorter line).
std::string_view from(std::string_view line, size_t at)
{
    return line.size() > at ? line.substr(at) : std::string_view();
}

// The blank-separated tokens of a piece of a line.  A number must fill its
// token: "1.5x" or "0,5" fails the read.
class Tokens {
public:
    explicit Tokens(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Skips blanks; whether another token follows.
    bool more()
    {
        while (p_ < end_ && isBlank(*p_)) ++p_;
        return p_ < end_;
    }

    // The real number at the cursor ('.' decimal separator, sign and
    // exponent allowed); a value beyond the float range is rounded as the
    // double converts.
    float real()
    {
        const char* first = sign();
        float value;
        auto res = std::from_chars(first, end_, value, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            double wide;
            res = std::from_chars(first, end_, wide, std::chars_format::general);
            value = float(wide);
        }
        if (res.ec != std::errc() || !ends(res.ptr)) fail();
        p_ = res.ptr;
        return value;
    }

    // Steps over the real number at the cursor, failing where real() would.
    // Plain decimal notation of fewer than 300 integer digits always
    // converts (in the double range at worst), so it is only scanned; any
    // other form is converted.
    void skipReal()
    {
        const char* q = sign();
        if (q < end_ && *q == '-') ++q;
        const char* digits = q;
        while (q < end_ && unsigned(*q - '0') < 10) ++q;
        const ptrdiff_t whole = q - digits;
        ptrdiff_t fraction = 0;
        if (q < end_ && *q == '.') {
            const char* f = ++q;
            while (q < end_ && unsigned(*q - '0') < 10) ++q;
            fraction = q - f;
        }
        if (whole + fraction > 0 && whole < 300 && ends(q)) {
            p_ = q;
            return;
        }
        real();
    }

    // The decimal integer at the cursor.
    int64_t integer()
    {
        int64_t value;
        const auto res = std::from_chars(sign(), end_, value);
        if (res.ec != std::errc() || !ends(res.ptr)) fail();
        p_ = res.ptr;
        return value;
    }

    // A face corner: its vertex number, the part before a first '/' (the
    // texture and normal numbers behind it are not used).
    int64_t corner(bool& slash)
    {
        int64_t value;
        const auto res = std::from_chars(sign(), end_, value);
        if (res.ec != std::errc()) fail();
        p_ = res.ptr;
        if (p_ < end_ && *p_ == '/') {
            slash = true;
            while (p_ < end_ && !isBlank(*p_)) ++p_;
        } else if (!ends(p_)) {
            fail();
        }
        return value;
    }

private:
    bool ends(const char* q) const { return q == end_ || isBlank(*q); }
    // An optional '+' before a number; "+-5" does not convert.
    const char* sign() const
    {
        if (*p_ != '+') return p_;
        if (p_ + 1 == end_ || p_[1] == '-' || p_[1] == '+') fail();
        return p_ + 1;
    }

    const char* p_;
    const char* end_;
};

// Appends to one of the growing arrays; room doubles in blocks backed by
// huge pages, which a million-vertex file fills with far fewer faults.
template <typename T>
void append(std::vector<T>& array, const T& value)
{
    if (array.size() == array.capacity()) reserveLarge(array, std::max<size_t>(4096, 2 * array.capacity()));
    array.push_back(value);
}

// Up to `want` real numbers from `text`; what follows them is not looked at.
int readReals(std::string_view text, float* out, int want)
{
    Tokens t(text);
    int n = 0;
    while (n < want && t.more()) out[n++] = t.real();
    return n;
}

// A normal line's numbers, which are recomputed from the faces: they must
// convert as a vertex line's do (three, or none at all), their values are
// not needed.
void checkPoint(std::string_view text)
{
    Tokens t(text);
    int n = 0;
    while (n < 3 && t.more()) {
        t.skipReal();
        ++n;
    }
    if (n > 0 && n < 3) fail();
}

// A vertex-like line ("v", "vn", "ce"): three numbers, or none at all.
bool readPoint(std::string_view text, TGLCoord& out)
{
    float xyz[3];
    const int n = readReals(text, xyz, 3);
    if (n == 0) return false;
    if (n < 3) fail();
    out = {xyz[0], xyz[1], xyz[2]};
    return true;
}

// "# <n> <what>", the writer's count comment, or -1.
int64_t writerCount(std::string_view line, std::string_view what)
{
    if (line.size() < 3 || line[0] != '#' || line[1] != ' ') return -1;
    int64_t n;
    const char* first = line.data() + 2;
    const char* last = line.data() + line.size();
    const auto res = std::from_chars(first, last, n);
    if (res.ec != std::errc() || n < 0) return -1;
    const std::string_view rest(res.ptr, size_t(last - res.ptr));
    return rest.size() == what.size() + 1 && rest[0] == ' ' && rest.substr(1) == what ? n : -1;
}

constexpr size_t kNameMax = 253;  // a name is what fits in 255 characters after "g "

// One pass over the file's lines into groups.
class LinePass {
public:
    LinePass(int64_t fileBytes, FileReading& out) : fileBytes_(fileBytes), groups_(out.groups)
    {
        groups_.resize(1);
    }

    // Read, or UnknownFormat for a "v" line of an unknown kind anywhere in
    // the file (also behind a line that failed), or Failed.
    ReadStatus run(ModelLineReader& in)
    {
        std::string_view line;
        try {
            while (in.next(line)) {
                // An empty line counts as one more line of the block before
                // it only behind vertex, normal and texture lines (the writer
                // ends those blocks so); elsewhere it has no effect: behind a
                // "g" line it must not open a second, empty group.
                if (line.empty() && lineKind_.c0 != 'v') continue;
                lineKind_.take(line);
                GroupReading& g = groups_[cur_];
                switch (lineKind_.c0) {
                    case 'f':
                        readFace(line, g);
                        break;
                    case 'g':
                        startGroup(line);
                        break;
                    case 'v':
                        if (!readVertexLine(line, g)) return ReadStatus::UnknownFormat;
                        break;
                    case 'c':
                        readColourOrCentre(line, g);
                        break;
                    case 'a':
                        readAdjacency(line, g, in.lineEnded());
                        break;
                    case '#':
                        readComment(line, g);
                        break;
                    default:
                        break;
                }
            }
        } catch (const LoadFailure&) {
            while (in.next(line)) {
                lineKind_.take(line);
                if (lineKind_.c0 == 'v' && unknownVertexKind(lineKind_.c1)) return ReadStatus::UnknownFormat;
            }
            return ReadStatus::Failed;
        }
        for (GroupReading& g : groups_) g.closeOpenRow();
        return ReadStatus::Read;
    }

private:
    void startGroup(std::string_view line)
    {
        if (++gLines_ > 1) {
            if (gLines_ > kMaxGroups) fail();
            groups_.emplace_back();
            ++cur_;
        }
        GroupReading& g = groups_[cur_];
        g.named = true;
        g.nome = std::string(from(line, 2).substr(0, kNameMax));
        // The writer ends the name with one blank; it is not part of it.
        if (!g.nome.empty() && g.nome.back() == ' ') g.nome.pop_back();
    }

    static bool unknownVertexKind(char c1) { return !isBlank(c1) && c1 != 'n' && c1 != 't'; }

    bool readVertexLine(std::string_view line, GroupReading& g)
    {
        const char c1 = lineKind_.c1;
        if (isBlank(c1)) {
            ++g.Cv;
            TGLCoord p;
            if (readPoint(from(line, 1), p)) {
                append(g.mesh.v, p);
                ++readVertices_;
            }
        } else if (c1 == 'n') {
            ++g.Cn;
            checkPoint(from(line, 2));
        } else if (c1 == 't') {
            ++g.Ct;
            float uv[2];
            if (readReals(from(line, 2), uv, 2) == 2) append(g.mesh.map, TGLUV{uv[0], uv[1]});
        } else {
            return false;
        }
        return true;
    }

    // Corners from the second character on; a polygon becomes the fan
    // (first, k - 1, k).  Numbers stay 0-based over the whole file.
    void readFace(std::string_view line, GroupReading& g)
    {
        Tokens t(from(line, 1));
        corners_.clear();
        while (t.more()) {
            int64_t number = t.corner(g.slashFaces);
            if (number < 0) number += readVertices_ + 1;  // relative to the last vertex read
            if (number < 1 || number > std::numeric_limits<int32_t>::max()) fail();
            corners_.push_back(uint32_t(number - 1));
        }
        const size_t n = corners_.size();
        if (n < 3) return;
        g.Cf += int64_t(n - 2);
        Tfaces& f = g.mesh.f;
        for (size_t k = 2; k < n; ++k) {
            append(f, corners_[0]);
            append(f, corners_[k - 1]);
            append(f, corners_[k]);
        }
    }

    void readColourOrCentre(std::string_view line, GroupReading& g)
    {
        const char c1 = lineKind_.c1;
        if (c1 == 'e') {
            if (readPoint(from(line, 2), g.centre)) g.hasCentre = true;
            return;
        }
        const int channel = c1 == 'r' ? 0 : c1 == 'g' ? 1 : c1 == 'b' ? 2 : c1 == 'a' ? 3 : -1;
        if (channel < 0) return;
        Tokens t(from(line, 2));
        if (!t.more()) return;
        const int64_t value = t.integer();
        if (t.more() || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            fail();
        g.cor[channel] = int(uint32_t(value) & 0xFF);  // the low eight bits
    }

    // One adjacency row; a line ending in a blank keeps its row open.
    void readAdjacency(std::string_view line, GroupReading& g, bool ended)
    {
        Tokens t(from(line, 1));
        row_.clear();
        while (t.more()) {
            const int64_t value = t.integer();
            if (value < -1 || value > std::numeric_limits<int32_t>::max()) fail();
            row_.push_back(value < 0 ? kEmptySlot : uint32_t(value));
        }
        if (row_.empty()) return;
        // Writer files list their vertices first: room for one row each, as
        // far as the file can hold them (an entry takes two bytes or more).
        if (g.mesh.adj.empty() && !g.hasOpenRow) {
            const int64_t rows = std::min<int64_t>(g.Cv, fileBytes_ / int64_t(2 * row_.size()));
            g.mesh.adj.reserve(size_t(rows), row_.size(), [](const void*, size_t) {});
        }
        if (isBlank(line.back())) {
            g.openRow = row_;
            g.hasOpenRow = true;
        } else {
            g.hasOpenRow = false;
            g.mesh.adj.appendRow(row_);
        }
        if (!ended) g.unendedRow = int64_t(g.rowsRead()) - 1;
    }

    // The writer's count comments ("# V vertices", "# T faces", "# V
    // adjacent").  Ahead of an empty block (as the writer puts them, in
    // model and OBJ files alike) they also size it, as far as the file can
    // hold it (a line takes more than 8 bytes), in huge-page blocks.
    void readComment(std::string_view line, GroupReading& g)
    {
        int64_t n;
        const auto room = [this](int64_t lines) { return size_t(std::min<int64_t>(lines, fileBytes_ / 8)); };
        if ((n = writerCount(line, "vertices")) >= 0) {
            g.saidVertices = n;
            if (g.mesh.v.empty()) reserveLarge(g.mesh.v, room(n + 1));
            if (g.mesh.map.empty()) reserveLarge(g.mesh.map, room(n + 1));
        } else if ((n = writerCount(line, "faces")) >= 0) {
            g.saidFaces = n;
            if (g.mesh.f.empty()) reserveLarge(g.mesh.f, 3 * room(n) + 1);
        } else if ((n = writerCount(line, "adjacent")) >= 0) {
            g.saidAdjacent = n;
        }
    }

    int64_t fileBytes_;
    std::vector<GroupReading>& groups_;
    size_t cur_ = 0;  // lines ahead of the first "g" belong to the first group
    int gLines_ = 0;
    int64_t readVertices_ = 0;  // vertex lines with numbers so far, over the whole file
    LineKind lineKind_;
    std::vector<uint32_t> corners_, row_;
};

// A model file's blocks against the counts in the writer's own comment
// lines: a file cut short, or with a block that lost lines, is refused.
void checkWriterCounts(const GroupReading& g)
{
    const TGeosphera& m = g.mesh;
    if (g.saidVertices >= 0) {
        const int64_t V = g.saidVertices;
        // V vertex lines and the empty line behind them, V texture lines,
        // then the face block and (model-file faces) the adjacency block.
        if (int64_t(m.v.size()) != V || g.Cv != V + 1 || int64_t(m.map.size()) != V) fail();
        if (g.saidFaces < 0 || (!g.slashFaces && g.saidAdjacent < 0)) fail();
    }
    if (g.saidFaces >= 0 && g.Cf != g.saidFaces) fail();
    if (g.saidAdjacent >= 0 && int64_t(g.rowsRead()) != g.saidAdjacent) fail();
}

// A row from a line that no line end closes may have been cut inside its
// last number: it must be as wide as the row before it, and each corner
// must belong to its vertex.
void checkUnendedRow(const GroupReading& g)
{
    if (g.unendedRow < 0) return;
    const TGeosphera& m = g.mesh;
    const size_t r = size_t(g.unendedRow);
    if (r >= m.adj.size()) return;
    if (r > 0 && m.adj[r].size() != m.adj[r - 1].size()) fail();
    for (uint32_t c : m.adj[r]) {
        if (c != kEmptySlot && (c >= uint32_t(m.faces_num) || m.f[c] != r)) fail();
    }
}

// Element vertex counts: every counted vertex line, less the empty line
// after the block for model files.
void setCounts(FileReading& r, int kind)
{
    for (GroupReading& g : r.groups) {
        const int64_t vertices = kind == kLoadModelFile ? g.Cv - 1 : g.Cv;
        if (vertices < 0) fail();  // a model-file element without vertex lines
        if (vertices > std::numeric_limits<int32_t>::max() / 8 ||
            3 * g.Cf > std::numeric_limits<int32_t>::max() - 1)
            fail();
        g.mesh.vertices_num = int32_t(vertices);
        g.mesh.faces_num = int32_t(3 * g.Cf);
    }
}

// Whether every group's corners name its own vertices: face numbers count
// over the whole file, so group g's start after the vertex lines of the
// groups before it.
bool cornersFitGroups(const FileReading& r)
{
    int64_t offset = 0;
    for (const GroupReading& g : r.groups) {
        const int64_t usable = std::min<int64_t>(int64_t(g.mesh.v.size()), g.mesh.vertices_num);
        for (const uint32_t n : g.mesh.f) {
            const int64_t local = int64_t(n) - offset;
            if (local < 0 || local >= usable) return false;
        }
        offset += int64_t(g.mesh.v.size());
    }
    return true;
}

// Corners to element-local indices and arrays to the sizes an element of
// the counted lines has (new entries zero).
void sizeGroups(FileReading& r, bool hasG)
{
    int64_t offset = 0;
    for (GroupReading& g : r.groups) {
        TGeosphera& m = g.mesh;
        for (uint32_t& n : m.f) n = uint32_t(int64_t(n) - offset);
        offset += int64_t(m.v.size());
        m.f.push_back(0);
        resizeLarge(m.v, size_t(hasG ? g.Cv : g.Cv + 1));
        const int64_t selectSize =
            std::max<int64_t>(hasG ? 6 * (g.Cv - 1) + 1 : 6 * g.Cv + 1, m.vertices_num);
        assignLarge(m.select, size_t(selectSize), uint8_t(0));
        m.map.resize(size_t(hasG || g.Ct == 0 ? g.Ct : g.Ct + 1), TGLUV{});
        // The normals read are replaced: zeros, one per vertex at least,
        // until they are computed.
        resizeLarge(m.vn, size_t(std::max<int64_t>(hasG ? g.Cn : g.Cn + 1, m.vertices_num)));
    }
}

// OBJ files whose groups share one vertex list: each group with faces
// becomes an element of the vertices its faces use, in file order, with
// the texture coordinate of the same number; groups without faces give
// no element.
void shareVertexList(FileReading& r)
{
    std::vector<TGLCoord> positions;
    std::vector<TGLUV> uvs;
    for (const GroupReading& g : r.groups) {
        positions.insert(positions.end(), g.mesh.v.begin(), g.mesh.v.end());
        uvs.insert(uvs.end(), g.mesh.map.begin(), g.mesh.map.end());
    }
    constexpr uint32_t kUnused = 0xFFFFFFFFu;
    std::vector<uint32_t> localOf(positions.size(), kUnused);
    std::vector<uint32_t> used;
    std::vector<GroupReading> kept;
    for (GroupReading& g : r.groups) {
        if (g.Cf == 0) continue;
        TGeosphera& m = g.mesh;
        used.assign(m.f.begin(), m.f.end());
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        if (used.back() >= positions.size()) fail();  // a number beyond every vertex
        for (size_t k = 0; k < used.size(); ++k) localOf[used[k]] = uint32_t(k);
        for (uint32_t& n : m.f) n = localOf[n];
        m.f.push_back(0);
        m.v.resize(used.size());
        m.map.resize(used.size());
        for (size_t k = 0; k < used.size(); ++k) {
            m.v[k] = positions[used[k]];
            m.map[k] = used[k] < uvs.size() ? uvs[used[k]] : TGLUV{};
            localOf[used[k]] = kUnused;
        }
        m.vn.assign(used.size(), TGLCoord{});
        m.select.assign(6 * used.size() + 1, 0);
        m.vertices_num = int32_t(used.size());
        m.adj.clear();
        kept.push_back(std::move(g));
    }
    r.groups = std::move(kept);
    r.sharedVertices = true;
}

// Rows read from "a" lines that will be kept must name corners of their
// element; more rows than counted vertex lines is a broken file.
void checkAdjacency(const FileReading& r)
{
    if (r.sharedVertices) return;  // rebuilt
    const bool lastRead = r.groups.back().rowsRead() > 0;
    for (const GroupReading& g : r.groups) {
        const TGeosphera& m = g.mesh;
        if (int64_t(g.rowsRead()) > g.Cv) fail();
        if (!lastRead || g.rowsRead() < size_t(m.vertices_num)) continue;
        for (size_t row = 0; row < m.adj.size(); ++row) {
            for (uint32_t c : m.adj[row]) {
                if (c != kEmptySlot && c >= uint32_t(m.faces_num)) fail();
            }
        }
        checkUnendedRow(g);
    }
}

void finish(FileReading& r, int kind, bool hasG)
{
    setCounts(r, kind);
    if (kind == kLoadModelFile) {
        for (const GroupReading& g : r.groups) checkWriterCounts(g);
    }
    if (cornersFitGroups(r)) {
        sizeGroups(r, hasG);
    } else if (kind == kLoadModelFile) {
        fail();  // a face naming no vertex of its element
    } else {
        shareVertexList(r);
    }
    checkAdjacency(r);
    // A read that gives element 0 no vertices or no faces is no model.
    if (r.groups.empty() || r.groups[0].mesh.vertices_num <= 0 || r.groups[0].mesh.faces_num <= 0) fail();
}

}  // namespace

FileReading ReadFileGroups(const std::filesystem::path& fileName, int kind)
{
    FileReading r;
    try {
        ModelLineReader in(fileName);
        LinePass pass(in.fileBytes(), r);
        const ReadStatus status = pass.run(in);
        if (status == ReadStatus::Read) finish(r, kind, r.groups[0].named);  // the first "g" names group 0
        r.status = status;
    } catch (const LoadFailure&) {
    } catch (const std::exception&) {
    }
    if (r.status != ReadStatus::Read) r.groups.clear();
    return r;
}

}  // namespace tavro
