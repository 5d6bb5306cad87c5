// Names of the undo level files the modeller writes into its work folder
// (work_folder.h) and their removal when the main window goes away.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavro {

// File name of one undo level of an element: element + "temp_" + level +
// ".dat" for the geometry file, element + "temp" + level + ".dat" for the
// attribute file.
std::string undoLevelFileName(int element, int level, bool geometry);

// True for exactly the names undoLevelFileName can produce: decimal element
// number, "temp" or "temp_", decimal level number, ".dat" (case counts).
bool isUndoLevelFileName(std::string_view name);

// Deletes every regular file directly inside `folder` whose name `matches`
// accepts.  Failures (missing folder, a file that cannot be removed) are
// ignored.  Returns the number of files deleted.
int DeleteFiles(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& matches);

// Deletes the undo level files of every element from `folder` and nothing
// else; other ".dat" files stay.  Returns the number of files deleted.
int deleteUndoLevelFiles(const std::filesystem::path& folder);

}  // namespace tavro
