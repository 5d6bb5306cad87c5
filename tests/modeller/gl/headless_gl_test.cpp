/*
 * Checks that the GL fixture gives a working fixed-function context: it clears the viewport to
 * red, draws a blue quad over the left half, and reads one pixel back on each side.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "headless_gl.h"

namespace tavro::test {

// The fixture must give a fixed-function context that clears and reads back.
TEST_F(GLTest, ClearsAndReadsBackThroughFixedFunction)
{
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glColor3f(0, 0, 1);
    // In normalised coordinates x runs from -1 to 0, so the quad covers the left half: (10, 10)
    // turns blue and (kWidth - 10, 10) keeps the red clear.
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFinish();
    unsigned char left[4] = {}, right[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(kWidth - 10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(left[2], 255);
    EXPECT_EQ(right[0], 255);
}

}  // namespace tavro::test
