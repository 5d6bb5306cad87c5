// Test main of the installer programs: every test runs under a temporary HOME
// with the XDG variables unset (and, for the window tests, a QApplication).
#include <gtest/gtest.h>

#include <filesystem>

#include "sandbox.h"

#ifdef FARDEL_QT_TESTS
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    fardel::test::SandboxHome home;
    const auto start = std::filesystem::current_path();
#ifdef FARDEL_QT_TESTS
    QApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    std::filesystem::current_path(start);
    return result;
}
