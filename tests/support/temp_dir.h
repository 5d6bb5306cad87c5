// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace tavro::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    // Writes `bytes` to path() / name and returns the full path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file ("" when missing).
    static std::string read(const std::filesystem::path& p);

private:
    std::filesystem::path path_;
};

}  // namespace tavro::test
