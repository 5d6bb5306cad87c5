// fardel_stamp <executable> <mode>: writes the RunMode byte (P, A or U) of a
// linked installer and, when it carries a resource table, the file checksum
// in the table's header.  The file is rewritten through a rename.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "elf_file.h"
#include "exe_mod.h"
#include "icon_changer.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[2]).size() != 1) {
        std::fprintf(stderr, "usage: fardel_stamp <executable> <P|A|U>\n");
        return 2;
    }
    const std::string path = argv[1];
    std::string file;
    try {
        fardel::LoadFileToString(path, file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fardel_stamp: %s\n", e.what());
        return 1;
    }
    if (!fardel::isElf64(file)) {
        std::fprintf(stderr, "fardel_stamp: %s is not a 64-bit ELF file\n", path.c_str());
        return 1;
    }
    file[fardel::kRunModeOffset] = argv[2][0];
    fardel::updateResourceChecksum(file);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 1;
    const std::string temp = path + ".stamp~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::fprintf(stderr, "fardel_stamp: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    if (::chmod(temp.c_str(), st.st_mode & 07777) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::perror("fardel_stamp");
        return 1;
    }
    return 0;
}
