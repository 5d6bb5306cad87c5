/*
 * Creates a uniquely named folder under the system temporary directory for one test and deletes
 * it, with its contents, on destruction. Files are written and read whole in binary mode.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavro::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
    // mkdtemp replaces the trailing six X characters in place, so pattern then holds the real
    // folder name; failure throws, so a constructed TempDir always has a folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const
{
    auto p = file(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

std::string TempDir::read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace tavro::test
