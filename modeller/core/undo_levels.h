// Undo levels: snapshots of a live mesh kept as pairs of files in the
// modeller's work folder (work_folder.h), taken before a change and read
// back one by one.
//
// Level N of element e lives in two files of the work folder:
//   "<e>temp_<N>.dat"  geometry:   Int32 F, Int32 V, V positions, V normals
//   "<e>temp<N>.dat"   attributes: V texture coordinates, F corners, V marks
// (F = corner count, V = vertex count, Singles and integers little-endian).
// With more than 20 levels allowed both files are packed: Int32 P, then a
// P-byte LZ block (lz_codec.h) holding that content.  Levels 3 and up are
// undo levels; `LevelCount` is the next one, 3 meaning none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene.h"

namespace tavro {

inline constexpr int32_t kFirstUndoLevel = 3;
// Levels are packed while `MaxLevels` is above this.
inline constexpr int32_t kPackAboveLevels = 20;
// The "Undo:" setting of the "Configuration" panel: range and start value.
inline constexpr int kUndoSettingMin = 0;
inline constexpr int kUndoSettingMax = 100;
inline constexpr int kUndoSettingStart = 15;

// Why a level could not be written or read back.
enum class LevelError : uint8_t {
    None = 0,
    Missing,       // the level's geometry file does not exist
    NoAttributes,  // the geometry file exists, the attribute file does not
    ReadFailed,    // a level file could not be read
    Unpack,        // a packed level file holds no valid packed stream
    Short,         // a file's content is shorter than its counts ask for
    BadCounts,     // negative counts, or corners that are no whole triangles
    BadCorner,     // a corner names a vertex at or beyond the vertex count
    WriteFailed,   // a level file could not be written
};

// Short English text for an error, for messages and test output.
const char* LevelErrorText(LevelError error);

// File names of level `level` of element `element`, without the folder.
std::string LevelGeometryName(int32_t element, int32_t level);
std::string LevelAttributeName(int32_t element, int32_t level);

// True when levels written now are packed (`MaxLevels` above 20).
inline bool PackLevels(const Scene& scene)
{
    return scene.MaxLevels > kPackAboveLevels;
}

// The unpacked geometry content of a mesh: 8 + 24 V bytes.  Entries missing
// from arrays shorter than the counts are written as zeros.
std::vector<uint8_t> LevelGeometryContent(const TGeosphera& mesh);

// The unpacked attribute content of a mesh: 9 V + 4 F bytes, zeros for
// missing entries as above.
std::vector<uint8_t> LevelAttributeContent(const TGeosphera& mesh);

// Writes `mesh` as level N of the selected element into `folder`, packed when
// `Pack`, overwriting existing files, and records the form in
// `scene.UndoFilePacked`.  On a write error both files of the level are
// removed and WriteFailed is returned.
LevelError SaveLevel(Scene& scene, const TGeosphera& mesh, int32_t N, bool Pack,
                     const std::filesystem::path& folder);

// Restores `mesh` from level N of the selected element in `folder`.  Each
// file is read in the form `scene.UndoFilePacked` recorded for it, or as
// `Pack` says when it was not written in this run.  All or nothing: the
// level is read and checked completely (sizes against the counts, whole
// triangles, every corner below the vertex count, whole quads for a quad
// mesh) before it replaces `faces_num`, `vertices_num`, `v`, `vn`, `f`,
// `map` and `select`; `adj` gets V empty rows of `AdjWidth`.  When the
// vertex count changes, the rest copy `vertex` becomes `v` and `valencia` is
// counted again, so every per-vertex array matches the new count.  On any
// error the mesh is left exactly as it was.
LevelError LoadLevel(Scene& scene, TGeosphera& mesh, int32_t N, bool Pack,
                     const std::filesystem::path& folder);

// The checking and swapping half of LoadLevel, on the bytes of the two files
// as read (either may be packed).  Accepts any bytes; never reads outside
// them.  `adjWidth` sizes the empty `adj` rows.
LevelError RestoreLevel(TGeosphera& mesh, std::span<const uint8_t> geometryFile, bool geometryPacked,
                        std::span<const uint8_t> attributeFile, bool attributePacked, int32_t adjWidth);

enum class TakeResult : uint8_t {
    Written,  // a level was written; `PendingUndoVertex` is -1
    Skipped,  // nothing written (mesh too big, or a mouse-down pick beyond the mesh)
    Failed,   // a level file could not be written; the level stays pending
};

// Writes the selected element's live mesh as the next undo level: as level
// `LevelCount` (which then grows) while `MaxLevels` > `LevelCount`, else by
// the ring: level 3 is deleted, levels 4 .. `LevelCount` - 1 are renamed one
// down and the mesh is written as level `LevelCount` - 1.  Packed when
// `MaxLevels` > 20.  The mouse-down handler passes its picked vertex: the
// ring then runs only when that vertex lies inside the mesh.
TakeResult TakeUndoLevel(Scene& scene, const std::filesystem::path& folder,
                         std::optional<int32_t> mouseDownVertex = std::nullopt);

enum class UndoResult : uint8_t {
    Refused,   // nothing done: no level, element 1+ selected, paint mode or a huge mesh
    Restored,  // element 0's live mesh is the newest level again; the level is dropped
    Dropped,   // the level could not be read (missing or bad files): dropped, mesh untouched
};

// Restores element 0's live mesh from the newest undo level and drops that
// level.  Only when `LevelCount` > 3, `SelIndex` = 0, not in paint mode and
// the live mesh has fewer than 23,000,000 corners.  After a restore the
// corner adjacency is rebuilt and the mesh's arrays bound again; when the
// vertex count changed, element 0's window positions are resized (new
// entries never match the cursor) and `HalfVertexCount` follows the new
// count.  Does not redraw.
UndoResult UndoStep(Scene& scene, const std::filesystem::path& folder);

// "Ok" of the "Configuration" panel: `MaxLevels` := setting + 3, the setting
// held to 0 .. 100.  Existing levels are neither trimmed nor repacked.
void ApplyUndoSetting(Scene& scene, int setting);

}  // namespace tavro
