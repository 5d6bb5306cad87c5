/*
 * Turns the 3D view's mouse, wheel and control events into scene changes: brush strokes, panning,
 * rotation, zoom, element placement and brush settings. A button press records a mode in
 * MouseState (1 left stroke, 2 middle pan, 3 right rotate). Along with that mode it stores the
 * pick, the anchor and the drag start. Each move then acts on that mode, with 0 meaning hover, and
 * redraws through RenderScene. Release refreshes the cached screen positions that PickVertex
 * searches, restores the brush a Shift press swapped out, copies the vertices into each mesh's
 * vertex baseline and may take an undo level. The wheel and checkbox handlers redraw directly, and
 * the wheel also refreshes the screen-position cache.
 */
#include "stroke.h"

#include <algorithm>
#include <optional>

#include "brushes.h"
#include "elements.h"
#include "mesh_utils.h"
#include "numeric.h"
#include "picking.h"
#include "render.h"

namespace tavro {

namespace {

// Marks AnchorLastPos as not yet taken; each Snake, Move or Pinch press resets it, and the first
// drag step copies the anchor's position into it.
constexpr TGLCoord kAnchorUnset{99999, 99999, 99999};
// What DragStart holds between strokes, until a Snake, Move or Pinch press unprojects a new start.
constexpr TGLCoord kDragUnset{999999, 999999, 999999};
// The rotations viewLabel names Front Position and Left Position, the two views placement switches
// between.
constexpr Rotation3 kFrontView{0, 0, -90};
constexpr Rotation3 kLeftView{0, 0, 180};

// The live mesh of the selected element, or null when there is none.
TGeosphera* selectedLive(Scene& scene)
{
    if (scene.SelIndex < 0 || size_t(scene.SelIndex) >= scene.Geospheres.size()) return nullptr;
    auto& levels = scene.Geospheres[size_t(scene.SelIndex)];
    // Index 1 holds the live mesh, so an element with one level or none yields null.
    return levels.size() > 1 ? &levels[1] : nullptr;
}

int vertexCount(const TGeosphera& mesh)
{
    // The readable vertices: vertices_num clamped below at 0 and above at the length of v; for
    // example, vertices_num 12 with 10 stored coordinates gives 10.
    return int(std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size()));
}

bool isVertexOf(const TGeosphera* mesh, int i)
{
    // False for a null mesh, so callers may pass selectedLive's result unchecked; -1, the no-pick
    // value, fails the lower bound.
    return mesh && i >= 0 && i < vertexCount(*mesh);
}

void redraw(Scene& scene, const StrokeInput& input)
{
    RenderScene(scene, input.viewWidth, input.viewHeight);
}

float radiusInPixels(const Scene& scene)
{
    // Brush radius times 1200 divided by the zoom, rounded to a Single; radius 0.5 at zoom 2 gives
    // 300 pixels, and a smaller ViewZoom (zoomed in) widens it.
    return toSingle(double(scene.BrushRadius) * 1200 / scene.ViewZoom);
}

TGLCoord projectPoint(Scene& scene, const TGLCoord& p)
{
    return Project(scene, p[0], p[1], p[2]);
}

// Brush circle centres at the picked vertex and at its mirror partner; an
// unpaired vertex (h, or a partner outside the mesh) keeps the old mirror.
void placeBrushCircles(Scene& scene, const TGeosphera& mesh, int picked)
{
    // Project rereads the current viewport and matrices and gives y from the top edge, which the
    // overlay flips back with height minus y.
    scene.BrushCircleCenter = projectPoint(scene, mesh.v[size_t(picked)]);
    // Partners sit h apart: with 11 vertices h is Round(5.5) = 6, so vertex 2 pairs with 8 and
    // vertex 7 with 1, while vertex 5 keeps the old mirror because 11 is past the end.
    const int h = int(Round(mesh.vertices_num / 2.0));
    const int n = vertexCount(mesh);
    if (picked < h && picked + h < n)
        scene.MirrorCircleCenter = projectPoint(scene, mesh.v[size_t(picked + h)]);
    else if (picked > h)
        scene.MirrorCircleCenter = projectPoint(scene, mesh.v[size_t(picked - h)]);
}

// Degrees turned back to 0 once they reach a full turn either way.
double wrapTurn(double degrees)
{
    // A value at or beyond a full turn resets to 0 rather than subtracting 360, so 365 degrees
    // becomes 0, not 5.
    return degrees >= 360 || degrees <= -360 ? 0 : degrees;
}

// The two clicks that place an element added or repositioned: the first
// turns to the left view, the second turns to the front view and bakes the
// element's translation into its vertices.
void placementClick(Scene& scene, const StrokeInput& input)
{
    TGeosphera* mesh = selectedLive(scene);
    if (!mesh) return;
    // fixapos 1 means the first click was taken; the second click sets 2, which ends placement,
    // and leaves PositionMode.
    if (mesh->fixapos == 1) {
        mesh->fixapos = 2;
        scene.PositionMode = false;
        scene.ViewRotation = kFrontView;
        // With fixapos 2 the frame no longer moves the element to the cursor, so the bake uses the
        // position the first click's frames left.
        redraw(scene, input);
        BakePlacement(*selectedLive(scene));
        redraw(scene, input);
    } else {
        // Any other fixapos, 0 included, becomes 1; the frame then sets only x and y of position
        // from the point under the cursor, instead of zeroing x.
        mesh->fixapos = 1;
        scene.ViewRotation = kLeftView;
        redraw(scene, input);
        redraw(scene, input);
    }
}

// Asks for an undo level only while PendingUndoVertex is not -1 and the mesh has fewer faces than
// kUndoCornerLimit; the press passes its vertex, and mouse up passes nullopt.
void takeUndoLevelIfPending(Scene& scene, std::optional<int32_t> mouseDownVertex)
{
    const TGeosphera* mesh = selectedLive(scene);
    if (mesh && mesh->faces_num < kUndoCornerLimit && scene.PendingUndoVertex != -1)
        scene.services->takeUndoLevel(mouseDownVertex);
}

// One move of a left-button stroke (after the last position is stored).
void strokeStep(Scene& scene, const StrokeInput& input)
{
    const int kind = scene.BrushKind;
    // Snake and Move act on the anchor picked at the press and never re-pick during the stroke.
    const bool dragBrush = kind == kBrushSnake || kind == kBrushMove;

    // The pick runs the brush at each nearer hit; the handler runs it once more.
    if (!dragBrush)
        scene.PickedVertex =
            PickVertex(scene, scene.SelIndex, 1, input.viewWidth, input.viewHeight, 0, scene.SymmetryOn);
    TGeosphera* mesh = selectedLive(scene);
    // A brush without a table entry, or with kKernelNone, gets only the dispatch the pick ran.
    if (!scene.PaintMode && !dragBrush && isVertexOf(mesh, scene.PickedVertex)) {
        const BrushInfo* info = brushInfo(kind);
        if (info && info->moveKernel != kKernelNone)
            ApplyBrush(scene, info->moveKernel, 1, scene.PickedVertex, scene.SymmetryOn, scene.BrushStrength);
    }

    // Snake and Move drag the vertices around the anchor along the mouse.
    if (!scene.PaintMode && dragBrush && isVertexOf(mesh, scene.AnchorVertex)) {
        // The depth comes from HitDepth, which for these brushes the press's pick set, so the
        // mouse is unprojected in that hit's depth plane.
        const TGLCoord now = UnprojectMouse(scene, input.x, input.y, input.viewHeight);
        // DragDelta is the total mouse travel in world units since the press, not the step since
        // the last move.
        for (int a = 0; a < 3; ++a) scene.DragDelta[a] = now[a] - scene.DragStart[a];
        const TGLCoord& anchor = mesh->v[size_t(scene.AnchorVertex)];
        // The anchor's position at the first step becomes the reference for Move's stop test.
        if (scene.AnchorLastPos == kAnchorUnset) scene.AnchorLastPos = anchor;
        // Move stops for the rest of the stroke once the anchor is more than one world unit from
        // that reference; Snake never sets MoveStopped.
        if (kind == kBrushMove && Distance(anchor, scene.AnchorLastPos) > 1.0) scene.MoveStopped = 1;
        if (scene.MoveStopped == 0)
            ApplyBrush(scene, kind == kBrushSnake ? kKernelSnake : kKernelMove, 1, scene.AnchorVertex,
                       scene.SymmetryOn, scene.BrushStrength);
    }

    // Paint mode stamps the texture at the picked vertex's texel instead.
    if (scene.PaintMode && isVertexOf(mesh, scene.PickedVertex) &&
        size_t(scene.PickedVertex) < mesh->map.size()) {
        const TGLUV uv = mesh->map[size_t(scene.PickedVertex)];
        int texWidth = 0, texHeight = 0;
        scene.services->textureSurfaceSize(texWidth, texHeight);
        // u scales to x, and v is flipped against the height: uv (0.25, 0.75) on a 512x256 surface
        // gives texel (128, 64).
        const int tx = int(Round(double(texWidth) * uv[0]));
        const int ty = texHeight - int(Round(double(texHeight) * uv[1]));
        scene.services->paintStrokeAt(tx, ty, input.shift, input.leftHeld);
        mesh = selectedLive(scene);
    }

    // The circles follow the picked vertex in every mode; outside paint mode the brushed vertices'
    // normals are updated, and the returned count goes to TrianglesDrawn.
    if (isVertexOf(mesh, scene.PickedVertex)) {
        placeBrushCircles(scene, *mesh, scene.PickedVertex);
        if (!scene.PaintMode)
            scene.TrianglesDrawn = UpdateBrushedNormals(*mesh, scene.BrushedVertices, *scene.services);
    }
}

}  // namespace

ViewUpdate PanelCentroMouseDown(Scene& scene, const StrokeInput& input)
{
    ViewUpdate update;
    // Middle starts a pan (state 2) and right a rotation (state 3); both record only the press
    // position, and only a rotation redraws at once.
    if (input.button == MouseButton::Middle || input.button == MouseButton::Right) {
        scene.MouseState = input.button == MouseButton::Middle ? 2 : 3;
        scene.LastMouseX = input.x;
        scene.LastMouseY = input.y;
        if (scene.MouseState == 3) {
            redraw(scene, input);
            update.redrawn = true;
        }
        return update;
    }
    // Other buttons change nothing and report no redraw.
    if (input.button != MouseButton::Left) return update;

    scene.MouseState = 1;
    scene.LastMouseX = input.x;
    scene.LastMouseY = input.y;
    // During placement the click advances placement and then still picks and brushes like any left
    // press.
    if (scene.PositionMode) {
        placementClick(scene, input);
        update.redrawn = true;
    }

    // Shift smooths until mouse up; every Shift press saves the brush again.
    if (input.shift) {
        // Mouse up restores these saved values and clears SavedBrushDirection, which serves as the
        // flag that a swap is pending.
        scene.SavedBrushKind = scene.BrushKind;
        scene.BrushKind = kBrushSmooth;
        scene.SavedBrushDirection = scene.BrushDirection;
        scene.BrushDirection = 1;
        scene.SavedBrushStrength = scene.BrushStrength;
        scene.BrushStrength = 0.3f;
    }

    // Mode 0 lets the pick run the brush at each nearer hit, so outside paint mode the press
    // itself already deforms the mesh.
    scene.PickedVertex =
        PickVertex(scene, scene.SelIndex, 1, input.viewWidth, input.viewHeight, 0, scene.SymmetryOn);

    const int kind = scene.BrushKind;
    // Snake, Move and Pinch keep the pressed vertex as anchor and reset the per-stroke drag state;
    // the drag start is unprojected at the depth of this pick's nearest hit.
    if (kind == kBrushSnake || kind == kBrushMove || kind == kBrushPinch) {
        scene.AnchorVertex = scene.PickedVertex;
        scene.AnchorLastPos = kAnchorUnset;
        scene.MoveStopped = 0;
        scene.DragStart = UnprojectMouse(scene, input.x, input.y, input.viewHeight);
    } else {
        // -1 keeps strokeStep's drag branch off for every other brush.
        scene.AnchorVertex = -1;
    }

    if (!scene.PaintMode) {
        // A miss stores -1, which later stops mouse up from asking for an undo level; a hit asks
        // now, with the vertex.
        scene.PendingUndoVertex = scene.PickedVertex;
        if (scene.PickedVertex != -1) takeUndoLevelIfPending(scene, scene.PickedVertex);
    }
    return update;
}

ViewUpdate PanelCentroMouseMove(Scene& scene, const StrokeInput& input)
{
    switch (scene.MouseState) {
        case 3: {  // rotate, unless an element is still being placed
            const TGeosphera* mesh = selectedLive(scene);
            // Rotation works outside placement, or once the selected element's placement is
            // finished (fixapos 2).
            if (!scene.PositionMode || (mesh && mesh->fixapos == 2)) {
                // Three pixels per degree: vertical motion turns about X, and horizontal motion
                // turns about Z with the sign reversed, so a 30-pixel move right gives -10
                // degrees.
                scene.ViewRotation.X = wrapTurn(scene.ViewRotation.X + (input.y - scene.LastMouseY) / 3.0);
                scene.ViewRotation.Z = wrapTurn(scene.ViewRotation.Z + (scene.LastMouseX - input.x) / 3.0);
                scene.LastMouseX = input.x;
                scene.LastMouseY = input.y;
                // Cleared on each rotation step, so no marker or circles show until a hover picks
                // again.
                scene.PickedVertex = -1;
            }
            break;
        }
        case 2:  // pan, in world units whatever the zoom
            // 0.01 world units per pixel at any zoom; moving right lowers PanX, so the scene
            // follows the mouse.
            scene.PanX = toSingle(scene.PanX + (scene.LastMouseX - input.x) / 100.0);
            scene.PanY = toSingle(scene.PanY + (input.y - scene.LastMouseY) / 100.0);
            scene.LastMouseX = input.x;
            scene.LastMouseY = input.y;
            break;
        case 0: {  // hover: mark the vertex under the cursor, move the circles
            scene.LastMouseX = input.x;
            scene.LastMouseY = input.y;
            // Mode 1 picks without running the brush; the hit is marked in select, which the next
            // points view shows red and then clears.
            scene.PickedVertex =
                PickVertex(scene, scene.SelIndex, 1, input.viewWidth, input.viewHeight, 1, scene.SymmetryOn);
            TGeosphera* mesh = selectedLive(scene);
            if (isVertexOf(mesh, scene.PickedVertex)) {
                if (size_t(scene.PickedVertex) < mesh->select.size())
                    mesh->select[size_t(scene.PickedVertex)] = 1;
                placeBrushCircles(scene, *mesh, scene.PickedVertex);
            }
            break;
        }
        case 1:
            scene.LastMouseX = input.x;
            scene.LastMouseY = input.y;
            strokeStep(scene, input);
            break;
        default:
            break;
    }
    // Every move redraws, whatever the state; the second flag of the result is set only outside
    // paint mode.
    redraw(scene, input);
    return {true, !scene.PaintMode};
}

ViewUpdate PanelCentroMouseUp(Scene& scene, const StrokeInput& input)
{
    (void)input;
    // A stroke, a pan or a rotation leaves the vertices elsewhere on screen:
    // the next pick must find them where the last frame drew them.
    if (scene.MouseState >= 1 && scene.MouseState <= 3) RefreshAllScreenPoints(scene);
    // SavedBrushDirection 0 means no Shift swap is pending; in paint mode the swap stays until a
    // later release outside it.
    if (!scene.PaintMode && scene.SavedBrushDirection != 0) {
        scene.BrushKind = scene.SavedBrushKind;
        scene.BrushDirection = scene.SavedBrushDirection;
        scene.BrushStrength = scene.SavedBrushStrength;
        scene.SavedBrushDirection = 0;
    }
    // Paint mode skips the baseline copy and the undo level.
    if (scene.PaintMode) {
        scene.MouseState = 0;
        return {};
    }

    // The next strokes measure from where this one left the vertices.
    for (int e = 0; e <= scene.LastElement && size_t(e) < scene.Geospheres.size(); ++e) {
        if (scene.Geospheres[size_t(e)].size() < 2) continue;
        TGeosphera& mesh = scene.Geospheres[size_t(e)][1];
        const size_t n = size_t(vertexCount(mesh));
        // vertex grows to the readable count when shorter but never shrinks; the copy of v gives
        // the next stroke its starting shape.
        if (mesh.vertex.size() < n) mesh.vertex.resize(n);
        std::copy_n(mesh.v.begin(), n, mesh.vertex.begin());
    }
    takeUndoLevelIfPending(scene, std::nullopt);
    // DragStart returns to its unset marker, and the state returns to hover.
    scene.DragStart = kDragUnset;
    scene.MouseState = 0;
    return {false, true};
}

WheelUpdate FormMouseWheel(Scene& scene, int wheelDelta, int radiusPosition, int viewWidth, int viewHeight)
{
    WheelUpdate update;
    update.radiusPosition = radiusPosition;
    // Only the sign of wheelDelta counts, so a large delta acts like a single notch.
    const bool forward = wheelDelta > 0;
    if (scene.DimensionMode) {
        // Scale the selected element about the world origin.
        TGeosphera* mesh = selectedLive(scene);
        if (mesh && wheelDelta != 0) {
            // When scale starts at 1, forward multiplies each coordinate by 0.99 about the origin
            // (x 2.0 becomes 1.98) and backward by 1.01; scale then returns to 1, so it never
            // accumulates.
            for (int a = 0; a < 3; ++a) mesh->scale[a] = toSingle(mesh->scale[a] + (forward ? -0.01 : 0.01));
            for (int j = 0, n = vertexCount(*mesh); j < n; ++j)
                for (int a = 0; a < 3; ++a) mesh->v[size_t(j)][a] *= mesh->scale[a];
            mesh->scale = {1, 1, 1};
        }
    } else if (scene.SpaceToggle) {
        if (wheelDelta != 0) {
            // Positions move by 2 within 0 to 400, so the radius moves by 0.02 within 0 to 4; the
            // label is recomputed only when the clamp left room to move.
            const int position = std::clamp(radiusPosition + (forward ? 2 : -2), 0, 400);
            if (position != radiusPosition) update.radiusLabel = ScrollRadiusChange(scene, position);
            update.radiusPosition = position;
        }
        scene.BrushRadiusPx = radiusInPixels(scene);
    } else {
        // Forward narrows the view box by 8 percent and backward widens it by 8 percent; the steps
        // do not cancel, since 1 becomes 0.92 and then 0.9936.
        if (wheelDelta > 0) scene.ViewZoom = toSingle(scene.ViewZoom - 0.08 * scene.ViewZoom);
        if (wheelDelta < 0) scene.ViewZoom = toSingle(scene.ViewZoom + 0.08 * scene.ViewZoom);
        scene.BrushRadiusPx = radiusInPixels(scene);
    }
    // Rendering comes first, so the matrices RefreshAllScreenPoints reads from the context are
    // this frame's.
    RenderScene(scene, viewWidth, viewHeight);
    RefreshAllScreenPoints(scene);
    update.redrawn = true;
    return update;
}

void RadioModelClick(Scene& scene, int itemIndex, int sizePosition)
{
    // An unknown item leaves the brush as it was; otherwise strength is the slider position over
    // the brush's divisor, so position 30 with divisor 100 gives 0.3.
    const BrushInfo* info = brushInfo(itemIndex);
    if (!info) return;
    scene.BrushStrength = toSingle(double(sizePosition) / info->divisor);
    scene.BrushDirection = info->direction;
    scene.BrushKind = itemIndex;
}

std::string ScrollSizeChange(Scene& scene, int sizePosition, int itemIndex)
{
    // Unlike RadioModelClick this keeps BrushKind, and the label is the position even for an
    // unknown item.
    if (const BrushInfo* info = brushInfo(itemIndex)) {
        scene.BrushStrength = toSingle(double(sizePosition) / info->divisor);
        scene.BrushDirection = info->direction;
    }
    return std::to_string(sizePosition);
}

std::string ScrollRadiusChange(Scene& scene, int radiusPosition)
{
    // Position 125 gives radius 1.25, and the pixel radius follows at the current zoom.
    scene.BrushRadius = toSingle(radiusPosition / 100.0);
    scene.BrushRadiusPx = radiusInPixels(scene);
    return formatFixed(scene.BrushRadius, 3);
}

namespace {

ViewUpdate switchView(Scene& scene, bool& flag, bool checked, int viewWidth, int viewHeight)
{
    // The flag is set before the frame, so that frame already draws with it.
    flag = checked;
    RenderScene(scene, viewWidth, viewHeight);
    return {true, false};
}

}  // namespace

ViewUpdate CheckLineClick(Scene& scene, bool checked, int viewWidth, int viewHeight)
{
    return switchView(scene, scene.ShowLines, checked, viewWidth, viewHeight);
}

ViewUpdate CheckGridClick(Scene& scene, bool checked, int viewWidth, int viewHeight)
{
    return switchView(scene, scene.ShowGrid, checked, viewWidth, viewHeight);
}

ViewUpdate CheckPointsClick(Scene& scene, bool checked, int viewWidth, int viewHeight)
{
    return switchView(scene, scene.ShowPoints, checked, viewWidth, viewHeight);
}

}  // namespace tavro
