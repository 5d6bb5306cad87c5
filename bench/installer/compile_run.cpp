// fardel_compile <builder program> <project script>
//
// The builder's "Compile" as a whole process, so compare_makeself.sh can time
// it the way it times makeself and tar.  It does what the running builder
// does from its start to the end of one compile: reads the builder's own
// executable whole (the image the button compiles from), loads the project
// script by line position as the window does at start, packs the wizard
// pictures and the licence the script names, and runs the compile the button
// runs (CompileSetup: the files packed, the script rewritten beside itself
// with its copy, the setup written with the project's icon and renamed into
// place).  The script's folder stands for the builder's folder.
//
// Left out: the window (Qt's start, the fields, the file list and its icons,
// the picture previews) and the message box at the end.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "builder_blocks.h"
#include "compile.h"
#include "exe_mod.h"
#include "project_script.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage: fardel_compile <builder program> <project script>\n");
        return 2;
    }
    try {
        fardel::SetExecutablePath(argv[1]);
        fardel::ReadExeImage();
        const fs::path script = fs::absolute(argv[2]);
        const fardel::ScriptReadResult read = fardel::loadProjectScript(script);
        if (read.error != fardel::ScriptError::None) {
            std::fprintf(stderr, "fardel_compile: %s: %s\n", script.c_str(), read.message.c_str());
            return 1;
        }
        std::error_code ec;
        if (fs::is_regular_file(read.script.imageSetup, ec))
            fardel::packPicture(read.script.imageSetup, fardel::kBigPicture, fardel::ExeImage);
        if (fs::is_regular_file(read.script.imageSmall, ec))
            fardel::packPicture(read.script.imageSmall, fardel::kSmallPicture, fardel::ExeImage);
        if (fs::is_regular_file(read.script.license, ec))
            fardel::packLicense(read.script.license, fardel::ExeImage);

        fardel::CompileRequest request;
        request.project = read.script;
        request.project.project = script.stem().string();  // the window names the project after its script
        request.builderFolder = script.parent_path();
        const fardel::CompileResult result = fardel::CompileSetup(request, fardel::ExeImage);
        if (!result.written()) {
            std::fprintf(stderr, "fardel_compile: %s\n", result.message.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fardel_compile: %s\n", e.what());
        return 1;
    }
}
