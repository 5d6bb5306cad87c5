// Program start: splash, title and style, the main window's creation, the
// hidden About and progress windows.  main() and the screenshot tool both
// start the modeller through here.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "scene.h"
#include "work_folder.h"

class QApplication;

namespace tavro {

class TFormMain;
class TFormAbout;
class TFormCria;

struct StartupOptions {
    std::string programFolder;  // with a trailing '/'; empty = the executable's folder
    int splashMilliseconds = 1500;
    bool maximized = true;  // show the main window maximized, else at its design size
};

// The running modeller: the scene and its windows (About and the progress
// window are owned by the main window).
struct Modeller {
    // The start-up's milestones: the splash's picture on the screen (or the
    // display given up on), the end of the splash wait, the windows created.
    std::chrono::steady_clock::time_point splashOnScreen;
    std::chrono::steady_clock::time_point splashDone;
    std::chrono::steady_clock::time_point mainCreated;
    bool splashShown = false;  // the display showed the splash before its wait
    std::unique_ptr<Scene> scene;
    // This copy's work folder; outlives the main window, whose destruction
    // deletes the undo level files in it.
    std::unique_ptr<WorkFolder> workFolder;
    std::unique_ptr<TFormMain> FormMain;
    TFormAbout* FormAbout = nullptr;
    TFormCria* FormCria = nullptr;
};

// The folder of the running executable, with a trailing '/'.
std::string executableFolder();

// Runs the start-up in order and returns with the main window shown; the
// caller then runs the event loop.
std::unique_ptr<Modeller> startModeller(QApplication& app, const StartupOptions& options);

}  // namespace tavro
