// A headless GL context for tests: EGL on Mesa's surfaceless platform, a
// desktop-GL compatibility context and an off-screen colour+depth target of
// the requested size, current on this thread for the fixture's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <memory>

namespace tavro::test {

class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const;
    void makeCurrent();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    int width_;
    int height_;
};

// GoogleTest fixture with a 640 x 480 context made current before each test.
class GLTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    void SetUp() override
    {
        gl_ = std::make_unique<HeadlessGL>(kWidth, kHeight);
        if (!gl_->ok()) GTEST_SKIP() << "no headless GL context available";
        gl_->makeCurrent();
    }
    void TearDown() override { gl_.reset(); }
    std::unique_ptr<HeadlessGL> gl_;
};

}  // namespace tavro::test
