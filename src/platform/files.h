// Files: whole-file and handle I/O, the program's folder, the profile file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Handle I/O; a handle is -1 on failure.
int fileOpenRead(const char* path);
int fileCreate(const char* path);  // truncates or creates, mode 0600
int fileRead(int handle, void* buf, int size);  // the count read, -1 on error
int fileWrite(int handle, const void* buf, int size);
int fileClose(int handle);

bool readWholeFile(const char* path, std::vector<uint8_t>& out);
// Writes a temporary file in the same folder and renames it over path, so
// a failed write never leaves a half-written file; mode as given.
bool writeFileReplacing(const char* path, const void* data, size_t size, unsigned mode = 0600);
bool fileExists(const char* path);

// The folder of the running executable (ends without a slash).
std::string programDir();
// The path of the program's data file NAME (a plain file name): beside the
// executable, as in a build tree, else in ../share/quillbex from it, as
// installed. Empty when neither holds it; a line on stderr then names both.
std::string dataPath(const char* name);
// The user's configuration folder for the program, created on demand:
// $XDG_CONFIG_HOME/quillbex, else $HOME/.config/quillbex.
std::string configDir();

// Private profile files ("[section]" lines and "key=value" lines). A file
// name without a slash lies in configDir().
int profileString(const char* section, const char* key, const char* def, char* buf, int size, const char* file);
bool writeProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace plat
