/*
 * Fills the shared Scene with its start-up values: one element of three levels, a white texture
 * buffer, view, brush and frustum values. The same code records which picture file each element's
 * texture editor shows, with TextureFileName as the fallback.
 */
#include "scene.h"

#include <numbers>

#include "numeric.h"

namespace tavro {

void applyStartupValues(Scene& s, int viewWidth, int viewHeight, int texWidth, int texHeight,
                        int sizeSliderPosition)
{
    // The scene holds one element of three levels.
    s.Geospheres.assign(s.ElementCount, std::vector<TGeosphera>(3));
    s.ScreenPoints.assign(s.ElementCount, {});
    s.TexturePixels.assign(s.ElementCount, {});
    // The buffer is 3 bytes a pixel, all 255. A 256 x 256 editor gives 196608 bytes. LastElement
    // must be below ElementCount.
    s.TexturePixels[s.LastElement].assign(1, AByte(size_t(texWidth) * texHeight * 3, 255));
    s.TexturePictures.assign(s.ElementCount, {});

    // View, lights and material.
    s.ViewRotation = {0, 0, -90};
    s.ViewZoom = 20;
    s.LookAt = {0, 0, 15, 0, 0, 0, 0, 1, 0};

    // Brush defaults.
    s.BrushStrength = toSingle(sizeSliderPosition / 1400.0);
    s.BrushDirection = 1;
    s.BrushRadius = 0.5f;
    s.SymmetryOn = true;
    s.DragStart = {999999, 999999, 999999};
    s.MapAxis = {false, true, false};
    s.FarPlane = 40;
    // 2π / 20 ≈ 0.314 rad between circle points.
    s.CircleStep = toSingle(2 * std::numbers::pi / s.CircleSegments);
    s.AnchorLastPos = {99999, 99999, 99999};

    // Element 0.
    TGeosphera& e0 = s.Geospheres[0][1];
    e0.nome = "Principal";
    e0.centro = {0, 0, 0};
    e0.raio = 5.0f;
    e0.scale = {1, 1, 1};
    e0.cor = TRGB32{127, 127, 153, 178};

    // 0.5 * 1200 / 20 = 30 pixels.
    s.BrushRadiusPx = toSingle(double(s.BrushRadius) * 1200 / s.ViewZoom);
    s.FrustumHeight = std::tan(17.5 * std::numbers::pi / 180);
    const int64_t halfH = Round(viewHeight / 2.0);
    // An 800 x 600 view gives 0.315 * 400 / 300 ≈ 0.42. A half height that rounds to 0 gives width
    // 0 instead of a division by zero.
    s.FrustumWidth = halfH != 0 ? s.FrustumHeight * double(Round(viewWidth / 2.0)) / double(halfH) : 0;
    SetElementPicture(s, 0, "circ0.bmp");
}

void SetElementPicture(Scene& s, int e, const std::string& name)
{
    // A negative e only changes TextureFileName.
    if (e >= 0) {
        if (s.TexturePictures.size() <= size_t(e)) s.TexturePictures.resize(size_t(e) + 1);
        s.TexturePictures[size_t(e)] = name;
    }
    s.TextureFileName = name;
}

const std::string& ElementPicture(const Scene& s, int e)
{
    // Falls back to TextureFileName when e is out of range or its slot is empty.
    if (e >= 0 && size_t(e) < s.TexturePictures.size() && !s.TexturePictures[size_t(e)].empty())
        return s.TexturePictures[size_t(e)];
    return s.TextureFileName;
}

}  // namespace tavro
