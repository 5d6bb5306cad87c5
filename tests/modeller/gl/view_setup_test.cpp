#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace tavro::test {

// The lighting set-up: view defaults, a light fixed to the viewer, colour
// material and the front material.
TEST_F(GLTest, InitLightingSetsViewAndLights)
{
    Scene scene;
    InitLighting(scene);
    EXPECT_EQ(scene.ViewRotation.Z, -90);
    EXPECT_EQ(scene.ViewZoom, 20);
    EXPECT_EQ(scene.LookAt.eyeZ, 15);
    EXPECT_EQ(scene.LookAt.upY, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint colourMaterial = 0;
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &colourMaterial);
    EXPECT_EQ(colourMaterial, GL_AMBIENT_AND_DIFFUSE);
    GLfloat v[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_EQ((std::array{v[0], v[1], v[2], v[3]}), (std::array<float, 4>{0, 3, 7.5f, 0}));
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[3], 0.2f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_EQ(v[0], 15);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0.45f);
}

TEST_F(GLTest, FixedViewStates)
{
    SetFixedViewStates();
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.15f);
    EXPECT_FLOAT_EQ(clear[3], 0);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// The editor surface's request honours the two switches, then sets them
// back to double buffered RGBA.
TEST(ViewSetup, SetupPixelFormatRequestsAndResetsSwitches)
{
    Scene scene;
    scene.UseDoubleBuffer = false;
    scene.UseColorIndex = false;
    const PixelFormatRequest r = SetupPixelFormat(scene);
    EXPECT_EQ(r.colorBits, 24);
    EXPECT_EQ(r.depthBits, 24);
    EXPECT_EQ(r.stencilBits, 8);
    EXPECT_FALSE(r.doubleBuffer);
    EXPECT_TRUE(scene.UseDoubleBuffer);
    EXPECT_FALSE(scene.UseColorIndex);
    EXPECT_TRUE(SetupPixelFormat(scene).doubleBuffer);
    EXPECT_TRUE(kViewPixelFormat.doubleBuffer);
    EXPECT_EQ(kViewPixelFormat.depthBits, 32);
}

// Mode 0 points the arrays at the mesh; other modes only count and enable.
TEST_F(GLTest, BindMeshArraysCountsAndPoints)
{
    Scene scene;
    TGeosphera a = makeUvSphere(2, 3, 1);
    TGeosphera b = makeUvSphere(3, 4, 1);
    b.v.emplace_back();  // a spare entry beyond vertices_num counts too
    BindMeshArrays(scene, a);
    EXPECT_EQ(scene.ArrayVertexCount, 9);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    void* p = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &p);
    EXPECT_EQ(p, a.v.data());
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &p);
    EXPECT_EQ(p, a.map.data());
    BindMeshArrays(scene, b, 2);
    EXPECT_EQ(scene.ArrayVertexCount, 17);
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &p);
    EXPECT_EQ(p, a.vn.data());

    GLMeshServices services(scene);
    SceneServices& asCore = services;
    asCore.bindMeshArrays(b);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &p);
    EXPECT_EQ(p, b.v.data());
}

// Start-up's clamp acts on the texture bound last.
TEST_F(GLTest, ClampBoundTextureActsOnTheBoundName)
{
    GLSurface surface{"PanelCentro"};
    surface.bindTexture(9);
    ClampBoundTexture();
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP);
    surface.bindTexture(8);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
}

}  // namespace tavro::test

namespace tavro::test {

// Both surfaces count their texture names from 1; in one shared GL name
// space each maps them onto objects of its own.
TEST_F(GLTest, SurfacesCountTextureNamesFromOne)
{
    GLSurface view{"PanelCentro"}, editor{"PanelCentroTex"};
    for (uint32_t expected = 1; expected <= 9; ++expected) EXPECT_EQ(view.generateTexture(), expected);
    EXPECT_EQ(editor.generateTexture(), 1u);
    EXPECT_NE(editor.glName(1), view.glName(1));
    EXPECT_NE(editor.glName(9), view.glName(9));
    EXPECT_EQ(view.glName(0), 0u);
}

}  // namespace tavro::test
