// The ".rsrc" editor on mutated copies of the real Fardel program (with a
// payload block appended).
//
// Input: a flag byte, then 5-byte patches { region, 4-byte position } that
// overwrite one byte of the program (regions: ELF header, section table,
// ".rsrc" table, anywhere in the program); with flag bit 0 the rest is used as
// the .ico file, else a fixed valid one.  ChangeIcon must either refuse and
// leave the copy untouched, or give a file whose table parses, carries the
// right checksum and still ends with the payload, byte for byte.
//
// Every input is tried on the built program and on a small ELF of our own
// whose layout does not change from build to build (.shstrtab behind .rsrc),
// so the seeds written for it find the same paths on every machine.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes_le.h"
#include "elf_file.h"
#include "exe_mod.h"
#include "ico_file.h"
#include "icon_changer.h"
#include "payload.h"
#include "resource_table.h"

namespace {

struct Program {
    std::string bytes;  // without payload
    fardel::ElfSection rsrc;
};
Program gBuilt, gSmall;
std::string gPayload;  // appended behind either
std::string gIcon;

// A small ELF with a resource table: .rsrc, then .shstrtab, then the section table.
std::string smallProgram()
{
    fardel::ResourceTable table;
    table.entries.push_back({fardel::kRtIcon, fardel::ResourceName::fromId(1), 0, std::string(40, 'i')});
    const std::string rsrc = fardel::serializeResourceTable(table);
    const std::string names("\0.rsrc\0.shstrtab\0", 17);
    std::string f(64, '\0');
    f.replace(0, 7,
              "\x7f"
              "ELF\x02\x01\x01");
    fardel::writeLe(f, 58, 64, 2);
    const std::size_t rsrcAt = f.size();
    f += rsrc;
    const std::size_t namesAt = f.size();
    f += names;
    while (f.size() % 8 != 0) f.push_back('\0');
    fardel::writeLe(f, 40, f.size(), 8);
    fardel::writeLe(f, 60, 3, 2);
    fardel::writeLe(f, 62, 2, 2);
    f += std::string(64, '\0');
    for (auto [name, type, at, size] :
         {std::tuple{1u, 1u, rsrcAt, rsrc.size()}, std::tuple{7u, 3u, namesAt, names.size()}}) {
        std::string h(64, '\0');
        fardel::writeLe(h, 0, name, 4);
        fardel::writeLe(h, 4, type, 4);
        fardel::writeLe(h, 24, at, 8);
        fardel::writeLe(h, 32, size, 8);
        f += h;
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* path = std::getenv("FARDEL_FUZZ_EXE");
    try {
        fardel::LoadFileToString(path != nullptr ? path : FARDEL_FUZZ_DEFAULT_EXE, gBuilt.bytes);
    } catch (const std::exception&) {
        gBuilt.bytes.clear();
    }
    gSmall.bytes = smallProgram();
    gSmall.rsrc = *fardel::findUnloadedSection(gSmall.bytes, ".rsrc");
    if (const auto rsrc = fardel::findUnloadedSection(gBuilt.bytes, ".rsrc")) {
        gBuilt.rsrc = *rsrc;
    } else {
        gBuilt.bytes.clear();
    }
    fardel::AppendBlock("YourFile0", std::string(4096, '\x5a') + "end", gPayload);
    fardel::IconImage image;
    image.width = image.height = 2;
    image.planes = 1;
    image.bitCount = 32;
    image.data = std::string(56, '\x22');
    gIcon = fardel::buildIco({image, image, image});
    return 0;
}

namespace {

void tryOn(const Program& program, const std::uint8_t* data, std::size_t size)
{
    // The copies keep their memory from input to input (no fresh pages each time).
    static std::string file, before;
    file.reserve(program.bytes.size() + gPayload.size());
    file.assign(program.bytes);
    const std::uint64_t shoff = fardel::readU64(file, 40);
    std::size_t at = 1;
    const std::size_t patches = std::min<std::size_t>(data[0] >> 1, (size - 1) / 5);
    for (std::size_t i = 0; i < patches; ++i, at += 5) {
        const std::uint32_t pos = static_cast<std::uint32_t>(data[at + 1]) | (data[at + 2] << 8) |
                                  (data[at + 3] << 16) | (static_cast<std::uint32_t>(data[at + 4]) << 24);
        std::uint64_t offset;
        switch (data[at] % 4) {
            case 0:
                offset = pos % 64;
                break;
            case 1:
                offset = shoff + pos % (file.size() > shoff ? file.size() - shoff : 1);
                break;
            case 2:
                offset = program.rsrc.offset + pos % (program.rsrc.size + 1);
                break;
            default:
                offset = pos % file.size();
        }
        if (offset < file.size()) file[offset] = static_cast<char>(data[at] ^ data[at + 4]);
    }
    file += gPayload;
    const std::string_view ico = (data[0] & 1) != 0
                                     ? std::string_view(reinterpret_cast<const char*>(data + at), size - at)
                                     : std::string_view(gIcon);

    before.assign(file);
    if (!fardel::changeIconInImage(file, "MAINICON", ico)) {
        if (file != before) std::abort();
        return;
    }
    const auto section = fardel::findUnloadedSection(file, ".rsrc");
    if (!section) std::abort();
    const auto table =
        fardel::parseResourceTable(std::string_view(file).substr(section->offset, section->size));
    if (!table) std::abort();
    if (table->checksum != fardel::imageChecksum(file, section->offset + fardel::kResourceChecksumOffset))
        std::abort();
    // note: a patched header may place the section table inside the payload;
    // only a table where the program has it keeps the payload out of reach.
    const bool tableInPlace =
        fardel::readU64(before, 40) == shoff && before.compare(58, 4, program.bytes, 58, 4) == 0;
    if (tableInPlace && (file.size() < gPayload.size() ||
                         file.compare(file.size() - gPayload.size(), gPayload.size(), gPayload) != 0))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    if (!gBuilt.bytes.empty()) tryOn(gBuilt, data, size);
    tryOn(gSmall, data, size);
    return 0;
}
