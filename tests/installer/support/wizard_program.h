// The setup's or the uninstaller's program inside a test program: its end is
// counted instead of ending the test, and the executable it takes as its own
// is set by the test and forgotten again afterwards.
#pragma once

#include <filesystem>
#include <functional>

#include "exe_mod.h"
#include "form_install.h"

namespace fardel::test {

class WizardProgram {
public:
    WizardProgram() : savedEnd_(TFormInstall::ProgramEnd())
    {
        TFormInstall::ProgramEnd() = [this] { ++ends; };
    }
    ~WizardProgram()
    {
        TFormInstall::ProgramEnd() = savedEnd_;
        ExeImage.assign({});
        SetExecutablePath({});
    }
    WizardProgram(const WizardProgram&) = delete;
    WizardProgram& operator=(const WizardProgram&) = delete;

    // Makes `file` the running program; its image is read from it anew.
    void use(const std::filesystem::path& file)
    {
        SetExecutablePath(file);
        ExeImage.assign({});
    }

    int ends = 0;  // how often the program ended

private:
    std::function<void()> savedEnd_;
};

}  // namespace fardel::test
