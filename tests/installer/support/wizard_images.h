// Small setup images for the wizard tests, as the builder makes them: a
// stand-in program head stamped 'A', the script of product "Demo" and one
// name and one data block per file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "exe_mod.h"
#include "install_plan.h"

namespace fardel::test {

// The files of a setup: name and bytes, in slot order.
using SetupFiles = std::vector<std::pair<std::string, std::string>>;

// The GUID of every setup setupImage makes: each version replaces the one
// before under one uninstall entry.
inline constexpr const char* kDemoGuid = "{0A1B2C3D-0000-4000-8000-0000000HEAL0}";

// What a setup image carries beside its files.
struct SetupOptions {
    std::string guid = kDemoGuid;
    bool shortcuts = false;  // a menu and a desktop entry
};

// The setup of "Demo" `version` with `files`, installing into `destination`;
// no licence or file type.
inline std::string setupImage(const std::string& version, const SetupFiles& files,
                              const std::string& destination, const SetupOptions& options = {})
{
    std::string image = std::string(
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00program",
        18);
    image[kRunModeOffset] = kModeSetup;
    std::string script = "Project=Demo\r\nFolder=/b\r\nProduct=Demo\r\nVersion=" + version +
                         "\r\nManuf=Acme\r\nCountFiles=" + std::to_string(files.size()) + "\r\n";
    for (const auto& file : files) script += "/src/" + file.first + "\r\n";
    script += std::string("ShortCut=/src/Demo\r\n") +
              (options.shortcuts ? "start=1\r\ndesktop=1\r\n" : "start=0\r\ndesktop=0\r\n") +
              "startup=0\r\nIcon=\r\nImageSetup=\r\nImageSmall=\r\n";
    script += "License=\r\nDestination=" + destination + "\r\nSize=1 KB\r\nGUID=" + options.guid +
              "\r\nFormat=\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        AppendBlock(fileNameBlock(static_cast<int>(i)), files[i].first, image);
        AppendBlock(fileDataBlock(static_cast<int>(i)), files[i].second, image);
    }
    AppendBlock("ScriptFileName0", "Demo.txt", image);
    AppendBlock("scriptFile0", script, image);
    return image;
}

}  // namespace fardel::test
