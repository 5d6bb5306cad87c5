// What the setup and the uninstaller read from a payload they did not make:
// the script read by key, the payload check, the files planned and the names
// refused, the removal of the file blocks, the uninstaller's bytes and an RTF
// licence.  None may crash or read outside the bytes; a script
// that is read keeps its promises (its paths, at most its count).
// Input: the whole payload image (a script is also tried on its own).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exe_mod.h"
#include "install_plan.h"
#include "rtf_text.h"
#include "setup_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool uninstall : {false, true}) {
        const fardel::SetupScriptRead read = fardel::ReadSetupScript(bytes, uninstall);
        if (read.script &&
            (read.script->CountFiles < 0 ||
             read.script->SourcePaths.size() != static_cast<std::size_t>(read.script->CountFiles)))
            std::abort();
        if (read.script) {
            for (const std::string& path : fardel::uninstallFileList(*read.script, "/own/")) {
                if (path.find('/', 5) != std::string::npos || path.size() <= 5) std::abort();
            }
        }
    }
    fardel::PayloadImage image;
    image.assign(bytes);
    const bool whole = !fardel::checkPayload(image, true);
    if (whole) {
        const auto script = fardel::packedScript(image);
        if (!script || !fardel::ReadSetupScript(script->text, false).script) std::abort();
        // The plan writes only plain names with data, and shows every
        // refused name without a control character.
        const int count = std::min(fardel::ReadSetupScript(script->text, false).script->CountFiles, 4096);
        const fardel::FilePlan plan = fardel::planFiles(count, image);
        for (const fardel::PlannedFile& file : plan.files) {
            if (!fardel::isPlainFileName(file.name) || file.data.empty()) std::abort();
        }
        for (const std::string& name : plan.refused) {
            if (fardel::isPlainFileName(name)) std::abort();
            for (const char c : fardel::visibleName(name)) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
            }
        }
        // Removing the file blocks keeps the script readable, and the
        // uninstaller's bytes are what the removal leaves, with RunMode 'U'.
        std::string uninstaller = fardel::uninstallerImage(count, image);
        fardel::RemoveFileBlocks(count, image);
        if (uninstaller.size() != image.size()) std::abort();
        if (uninstaller.size() > fardel::kRunModeOffset) {
            if (uninstaller[fardel::kRunModeOffset] != fardel::kModeUninstall) std::abort();
            uninstaller[fardel::kRunModeOffset] = image.view()[fardel::kRunModeOffset];
        }
        if (uninstaller != image.view()) std::abort();
    }
    if (fardel::looksLikeRtf(bytes)) {
        const std::string text = fardel::rtfToText(bytes);
        if (text.size() > bytes.size()) std::abort();
    }
    return 0;
}
