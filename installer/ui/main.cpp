// Fardel: the installer builder, its emitted setups and their uninstallers.
#include "exe_mod_startup.h"
#include "installer_main.h"

int main(int argc, char** argv)
{
    const bool endRequested = fardel::InitializeExeMod(fardel::currentExeModContext(argc, argv));
    return fardel::InstallerMain(argc, argv, endRequested);
}
