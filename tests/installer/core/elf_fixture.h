// A minimal 64-bit ELF file for the resource editor tests:
//
//   [ELF header][.text 32 bytes][.rsrc table][pad][.tail 16 bytes][.shstrtab][section table]
//
// .rsrc and .tail are not loaded; .tail stands for the sections that follow
// .rsrc in a real program (symbols, strings).
#pragma once

#include <string>

#include "bytes_le.h"

namespace fardel::test {

inline constexpr const char* kTailContents = "tail-section-16b";

inline std::string makeElf(const std::string& rsrc)
{
    const std::string shstrtab = std::string("\0.text\0.rsrc\0.tail\0.shstrtab\0", 30);
    std::string f(64, '\0');
    f.replace(0, 7,
              "\x7f"
              "ELF\x02\x01\x01");
    writeLe(f, 16, 2, 2);   // ET_EXEC
    writeLe(f, 18, 62, 2);  // x86-64
    writeLe(f, 20, 1, 4);
    writeLe(f, 52, 64, 2);
    writeLe(f, 54, 56, 2);
    writeLe(f, 58, 64, 2);
    struct Section {
        std::uint32_t name, type;
        std::uint64_t flags, offset, size, align;
    };
    Section text{1, 1, 6, f.size(), 32, 16};
    f += std::string(32, '\x90');
    Section res{7, 1, 0, f.size(), rsrc.size(), 1};
    f += rsrc;
    while (f.size() % 8 != 0) f.push_back('\0');
    Section tail{13, 1, 0, f.size(), 16, 8};
    f += kTailContents;
    Section strings{19, 3, 0, f.size(), shstrtab.size(), 1};
    f += shstrtab;
    while (f.size() % 8 != 0) f.push_back('\0');
    writeLe(f, 40, f.size(), 8);  // e_shoff
    writeLe(f, 60, 5, 2);         // e_shnum
    writeLe(f, 62, 4, 2);         // e_shstrndx
    f += std::string(64, '\0');   // the null section
    for (const Section& s : {text, res, tail, strings}) {
        std::string h(64, '\0');
        writeLe(h, 0, s.name, 4);
        writeLe(h, 4, s.type, 4);
        writeLe(h, 8, s.flags, 8);
        writeLe(h, 24, s.offset, 8);
        writeLe(h, 32, s.size, 8);
        writeLe(h, 48, s.align, 8);
        f += h;
    }
    return f;
}

}  // namespace fardel::test
