// tavro_setup <Fardel> <program folder> <out folder> <icon.ico> <big picture> <small picture> <licence>
//
// Makes the modeller's setup with the builder's own compile path: packs the
// wizard's pictures and licence into the builder's image, as the builder's
// picture and licence buttons do, writes the project script of Tavro3D into
// the out folder and compiles <out folder>/Tavro3D.exe.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "builder_blocks.h"
#include "compile.h"
#include "payload.h"
#include "project_script.h"

namespace {

namespace fs = std::filesystem;

// The uninstall entry's key name: one GUID for every build of the modeller,
// so a new setup replaces the entry of an older one.
constexpr const char* kTavroGuid = "{5D1C4F8A-7B3E-4A52-9C61-3E0F2B7A9D14}";

// What the modeller reads from its program folder, the program first, and
// its icon, which the shortcuts show (a picture named like the program).
constexpr const char* kProgramFiles[] = {
    "Tavro3D",   "ball6.rvx", "round.tga", "soft.tga",  "diffuse.tga", "disform.tga", "stones.tga",
    "lines.tga", "disc.tga",  "star.tga",  "circ0.bmp", "splash.jpg",  "about.jpg",   "Tavro3D.png"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: tavro_setup <Fardel> <program folder> <out folder> <icon.ico> <big picture> "
                     "<small picture> <licence>\n");
        return 2;
    }
    const fs::path fardel = argv[1], programs = argv[2], out = argv[3], icon = argv[4], big = argv[5],
                   small = argv[6], licence = argv[7];
    try {
        fs::create_directories(out);
        fardel::PayloadImage image;
        image.loadFile(fardel);
        if (!fardel::packPicture(big, fardel::kBigPicture, image) ||
            !fardel::packPicture(small, fardel::kSmallPicture, image)) {
            std::fprintf(stderr, "tavro_setup: the pictures must be .jpg, .bmp, .wmf or .ico files\n");
            return 1;
        }
        fardel::packLicense(licence, image);

        fardel::ProjectScript project;
        project.project = "Tavro3D";
        project.folder = out.string();
        project.product = "Tavro3D";
        project.version = "4.0";
        project.manufacturer = "Tavro";
        for (const char* name : kProgramFiles) project.files.push_back((programs / name).string());
        project.shortcut = (programs / "Tavro3D").string();
        // The applications menu and the desktop; not "Quick Launch Bar", whose
        // folder here is autostart (a modeller has no business starting at login).
        project.startMenu = project.desktop = true;
        project.quickLaunch = false;
        project.icon = icon.string();
        project.imageSetup = big.string();
        project.imageSmall = small.string();
        project.license = licence.string();
        project.destination = "/opt/Tavro3D/";  // its own folder: the files go in flat
        project.guid = kTavroGuid;
        project.format = "*.rvx";
        // The compile rewrites the project's script; like the builder's first
        // start, it begins from a script file that exists.
        std::ofstream(out / "Tavro3D.txt", std::ios::binary | std::ios::trunc)
            << fardel::writeProjectScript(project);

        fardel::CompileRequest request;
        request.project = project;
        request.builderFolder = out;
        const fardel::CompileResult result = fardel::CompileSetup(request, image);
        if (!result.written() || result.status != fardel::CompileStatus::Compiled) {
            std::fprintf(stderr, "tavro_setup: %s\n", result.message.c_str());
            return 1;
        }
        std::printf("tavro_setup: %s (%lld bytes of files)\n", result.setup.c_str(),
                    static_cast<long long>(result.totalSize));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro_setup: %s\n", e.what());
        return 1;
    }
}
