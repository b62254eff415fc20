#pragma once
// Shared by every test program: a QApplication on the offscreen platform, and private
// temporary HOME and XDG folders, so tests never touch the user's files.

#include <string>

namespace testsupport {
// The temporary home folder of this test process.
const std::string &TempHome();
// $XDG_DATA_HOME of this test process (TempHome()/.local/share).
const std::string &DataHome();
// The program's data folder under it (DataHome()/TessaraV5).
std::string AppDataFolder();
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string &path);
bool WriteFile(const std::string &path, const std::string &bytes);
// Where tests leave pictures for a person to look at: $TESSARA_ARTIFACTS, else "artifacts"
// beside the program in the build folder. Created when missing.
std::string ArtifactsFolder();
} // namespace testsupport
