/*
 * Keeps each picture slot and the licence down to one block in the builder's payload image. Every
 * pack first deletes every block under the name it is about to use, then appends the file under
 * family plus index (for example "bmp1") or "license0". Each removal loop ends when the name is no
 * longer found, or when a delete leaves the image size unchanged, so a block that cannot be
 * deleted cannot spin forever. The file helpers total the sizes of readable files and rename the
 * project script without overwriting another file.
 */
#include "builder_blocks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "project_script.h"

namespace fardel {
namespace {

// These are all the families pictureFamily can return, so removing an index clears it whatever
// extension it was packed from: a ".bmp" picture at index 1 goes when a ".jpg" replaces it.
constexpr const char* kFamilies[] = {"jpg", "bmp", "wmf", "ico"};

}  // namespace

std::string pictureFamily(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    if (ext == ".jpg" || ext == ".jpeg") return "jpg";
    if (ext == ".bmp") return "bmp";
    if (ext == ".wmf" || ext == ".emf") return "wmf";
    if (ext == ".ico") return "ico";
    return {};
}

void removePictureBlocks(int index, PayloadImage& image)
{
    // note: a block of the same name could have been packed twice only by
    // hand; remove every copy so none shadows the next.
    for (const char* family : kFamilies) {
        const std::string name = family + std::to_string(index);
        while (image.findBlock(name)) {
            const std::size_t before = image.size();
            DeleteBlock(name, image);
            if (image.size() == before) break;  // a start marker without its end
        }
    }
}

bool packPicture(const std::filesystem::path& file, int index, PayloadImage& image)
{
    const std::string family = pictureFamily(file);
    // An unknown extension returns before anything is removed, so the image keeps its old picture.
    if (family.empty()) return false;
    removePictureBlocks(index, image);
    AppendFileBlockTo(family + std::to_string(index), file, image);
    return true;
}

void removeLicenseBlock(PayloadImage& image)
{
    while (image.findBlock("license0")) {
        const std::size_t before = image.size();
        DeleteBlock("license0", image);
        if (image.size() == before) break;
    }
}

void packLicense(const std::filesystem::path& file, PayloadImage& image)
{
    removeLicenseBlock(image);
    AppendFileBlockTo("license0", file, image);
}

FilesTotal totalSizeOf(const std::vector<std::string>& files)
{
    FilesTotal total;
    for (const std::string& file : files) {
        struct stat st {};
        std::string problem;
        if (::stat(file.c_str(), &st) != 0) {
            problem = std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            problem = "It is not a regular file.";
        } else if (::access(file.c_str(), R_OK) != 0) {
            problem = std::strerror(errno);
        }
        if (problem.empty()) {
            total.bytes += st.st_size;
        } else if (!total.error) {
            total.error = cannotOpenMessage(file, problem);
        }
    }
    return total;
}

bool renameProjectScript(const std::filesystem::path& folder, std::string_view from, std::string_view to)
{
    const std::filesystem::path source = folder / (std::string(from) + ".txt");
    const std::filesystem::path target = folder / (std::string(to) + ".txt");
    if (source == target) return false;
    // RENAME_NOREPLACE makes the existence check and the rename a single step, so an existing
    // to.txt is never overwritten; EINVAL or ENOSYS means the file system or kernel does not offer
    // it.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a new link, then the old name goes.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    ::unlink(source.c_str());
    return true;
}

}  // namespace fardel
