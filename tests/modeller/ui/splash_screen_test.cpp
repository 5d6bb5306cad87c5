// The start-up picture as a user meets it: the real program started on a
// display of its own, with a window manager (as on every desktop) and
// without one, and the splash's picture read back from the screen.
#include <gtest/gtest.h>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "private_display.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::DisplayWindow;
using test::PrivateDisplay;
using test::ScreenPixels;

constexpr int kSplashBorder = 3;
constexpr const char* kMainTitle = "Tavro 3D Modeller Beta 4.0";
constexpr const char* kSplashType = "_NET_WM_WINDOW_TYPE_SPLASH";

bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// Of the picture's sampled points that differ from what the screen showed
// before the program started, how many the screen now shows.
struct Match {
    int compared = 0;
    int shown = 0;
    bool whole() const { return compared >= 100 && shown * 100 >= compared * 98; }
};

Match compare(const QImage& picture, const ScreenPixels& now, const ScreenPixels& before)
{
    Match m;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) {
            const int sx = now.x + x, sy = now.y + y;
            if (sx >= now.x + now.width || sy >= now.y + now.height) continue;
            const uint32_t expected = picture.pixel(x, y) & 0xFFFFFFu;
            if (near(expected, before.at(sx, sy))) continue;
            ++m.compared;
            if (near(expected, now.at(sx, sy))) ++m.shown;
        }
    return m;
}

bool mainWindowExists(const std::vector<DisplayWindow>& windows)
{
    for (const auto& w : windows)
        if (w.title == kMainTitle && !w.hasType(kSplashType)) return true;
    return false;
}

class SplashOnScreen : public ::testing::TestWithParam<bool> {};

// Under a window manager the splash stayed blank for its whole pause: the
// pause blocked the event loop before the manager had mapped the window and
// the program had painted it.  Its picture must be on the screen while the
// main window does not exist yet (its creation starts after the pause).
TEST_P(SplashOnScreen, ItsPictureIsShownBeforeTheMainWindowIsCreated)
{
    const bool windowManager = GetParam();
    const char* built = std::getenv("TAVRO_PROGRAM_DIR");
    if (!built || !fs::exists(fs::path(built) / "Tavro3D") || !fs::exists(fs::path(built) / "splash.jpg"))
        GTEST_SKIP() << "TAVRO_PROGRAM_DIR (set by ctest) names the built program folder";
    if (auto missing = PrivateDisplay::missingProgram(windowManager))
        GTEST_SKIP() << *missing << " is not installed (scripts/setup.sh installs it)";
    const fs::path program = built;
    const QImage picture = QImage(QString::fromStdString((program / "splash.jpg").string()))
                               .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());

    PrivateDisplay display(windowManager);
    ASSERT_TRUE(display.ok()) << display.error();
    const auto before = display.screen(0, 0, display.width(), display.height());
    ASSERT_TRUE(before);

    test::SpawnOptions output;
    output.outputFile = (display.home() / "modeller.log").string();
    ChildProcess modeller({(program / "Tavro3D").string()}, display.environment(), output);
    ASSERT_TRUE(modeller.started());
    const uint32_t pid = uint32_t(modeller.pid());

    std::string failure;
    Match last;
    bool splashSeen = false;
    const bool decided = test::pollUntil([&] {
        if (!modeller.running()) {
            failure = "the program ended";
            return true;
        }
        const std::vector<DisplayWindow> windows = display.windows();
        const DisplayWindow* splash = nullptr;
        for (const auto& w : windows)
            if (w.pid == pid && w.viewable && w.hasType(kSplashType)) splash = &w;
        if (mainWindowExists(windows)) {
            failure = "the main window was created before the splash's picture was on the screen";
            return true;
        }
        if (!splash) return false;
        splashSeen = true;
        const auto now = display.screen(splash->x + kSplashBorder, splash->y + kSplashBorder, picture.width(),
                                        picture.height());
        if (!now) return false;
        // Read while the main window did not exist: the picture was there before its creation.
        if (mainWindowExists(display.windows())) return false;
        last = compare(picture, *now, *before);
        return last.whole();
    });
    std::ostringstream detail;
    detail << "splash window seen: " << splashSeen << "; picture points shown: " << last.shown << " of "
           << last.compared << "\nwindows:\n";
    for (const auto& w : display.windows()) {
        detail << "  " << w.id << " pid " << w.pid << " \"" << w.title << "\""
               << (w.viewable ? " viewable" : "") << " " << w.width << "x" << w.height << "+" << w.x << "+"
               << w.y;
        for (const auto& t : w.types) detail << " " << t;
        detail << "\n";
    }
    modeller.kill();
    detail << "program output:\n" << test::readTextFile(display.home() / "modeller.log");
    ASSERT_TRUE(decided) << "nothing decided within a minute; " << detail.str();
    EXPECT_EQ(failure, "") << detail.str();
    EXPECT_TRUE(last.whole()) << detail.str();
}

INSTANTIATE_TEST_SUITE_P(Display, SplashOnScreen, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace tavro
