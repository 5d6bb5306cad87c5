// The installer's main block.
#pragma once

namespace fardel {

// Sets the title "Kinto Installer", reads the executable into ExeImage,
// creates the builder window (shown only in RunMode 'P') and then the wizard
// window, and runs the message loop.  With `endRequested` the loop ends on its
// first message.  Returns the loop's exit code (1 when the executable cannot be read).
int InstallerMain(int& argc, char** argv, bool endRequested);

}  // namespace fardel
