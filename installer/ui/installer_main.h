// The installer's main block.
#pragma once

#include <string>

namespace fardel {

// Sets the title "Kinto Installer", reads the executable into ExeImage (unless
// the start-up step already did), creates the builder window (shown only in
// RunMode 'P') and then the wizard window, and runs the message loop.  With
// `endRequested` the loop ends on its first message.  Returns the loop's exit
// code; 1, after a message, when the executable cannot be read or its RunMode
// is none of 'P', 'A', 'U'.  Uses the running application when there is one.
int InstallerMain(int& argc, char** argv, bool endRequested);

// Shows a start-up failure in an error box (and, with `toStderr`, on stderr);
// returns the exit code 1.  Needs the application.
int ShowStartupFailure(const std::string& text, bool toStderr = true);

}  // namespace fardel
