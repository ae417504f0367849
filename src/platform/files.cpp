// Files: handle I/O, whole files written by replacement, the program's and
// the user's folders, and private profile files.
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/host.h"

namespace plat {

namespace {

// A handle was written to since the last close told the host.
bool unsaved = false;

void tellWritten() {
    // Cleared before the call, so a write made while the host is being told sets it anew.
    unsaved = false;
    if (host()) host()->filesWritten();
}

// Reads or writes until the whole count is done, the end of the file, or an error.
template <typename Io, typename Buf>
long transferAll(Io io, int handle, Buf* buf, size_t size) {
    // One call may move fewer bytes than asked, so the rest is asked for again. An error gives -1
    // even if some bytes were already moved.
    size_t done = 0;
    while (done < size) {
        ssize_t n = io(handle, buf + done, size - done);
        // A signal interrupted the call before any byte moved, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return long(done);
}

// "notes.txt" gives ".", "/a" gives "/" and "/a/b" gives "/a", so the result can always be opened
// as a folder name.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    // A rename is recorded in the folder, so the folder itself must be synced for the new name to
    // survive a power loss. Failure is ignored: the file is already in place by then.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool makeFolder(const std::string& path) {
    // mkdir makes one level only, so the parent must be there first; configDir calls this from the
    // outside in. An existing name counts as success.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    return false;
}

std::string homeDir() {
    // An unset or empty HOME falls back to the user's entry in the password database; the result
    // is empty if that gives nothing either.
    const char* home = getenv("HOME");
    if (home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// --- profile files -----------------------------------------------------------

std::string_view trim(std::string_view s) {
    // The result is a view into the same text, not a copy, so it must not outlive the string it
    // came from.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    // Views are not NUL-terminated, so the lengths must agree before strncasecmp reads that many
    // bytes. The empty case is settled first because an empty view may have a null pointer.
    return a.size() == b.size() && (a.empty() || strncasecmp(a.data(), b.data(), a.size()) == 0);
}

// The section a "[name]" line opens, or false for other lines.
bool sectionLine(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    // The name ends at the first ']' and the rest of the line is ignored: "[ Line ] x" opens
    // "Line".
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line, or false for other lines.
bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    // Splits at the first '=', so a value may contain more of them: "a = b=c" gives "a" and "b=c".
    // Both results are views into the line.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return !key.empty();
}

std::vector<std::string> splitLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!all.empty()) {
        // A final newline adds no empty line, while blank lines in between are kept: "a\r\n\nb\n"
        // gives "a", "" and "b".
        size_t nl = all.find('\n');
        std::string_view line = all.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        all = nl == std::string_view::npos ? std::string_view{} : all.substr(nl + 1);
    }
    return lines;
}

std::string profilePath(const char* file) {
    // A name with a slash is taken as a path as it stands. Any other lies in the configuration
    // folder, which configDir creates on the way.
    if (std::strchr(file, '/')) return file;
    return configDir() + "/" + file;
}

// Where a key lies in a profile: the index of its line (or -1), and the
// line after which a new key of the section goes (or -1 without the section).
struct KeyPlace {
    int keyLine = -1;
    int sectionEnd = -1;
};

// Sections that repeat a name are treated as one, and the first matching key in them wins.
KeyPlace findKey(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        std::string_view name, k, v;
        if (sectionLine(lines[size_t(i)], name)) {
            inSection = sameName(name, section);
            if (inSection && place.sectionEnd < 0) place.sectionEnd = i;
            continue;
        }
        if (!inSection) continue;
        if (!trim(lines[size_t(i)]).empty()) place.sectionEnd = i;
        if (place.keyLine < 0 && keyLine(lines[size_t(i)], k, v) && sameName(k, key)) place.keyLine = i;
    }
    return place;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// O_CLOEXEC keeps the handle from being inherited by programs started later.
int fileOpenRead(const char* path) { return path ? open(path, O_RDONLY | O_CLOEXEC) : -1; }

// An existing file is emptied at once, unlike with writeFileReplacing, which keeps the old content
// until the new is complete. The mode applies only when the file is created.
int fileCreate(const char* path) { return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1; }

int fileRead(int handle, void* buf, int size) {
    // Turned into size_t, a negative size would become a huge count.
    if (size < 0) return -1;
    return int(transferAll(::read, handle, static_cast<char*>(buf), size_t(size)));
}

int fileWrite(int handle, const void* buf, int size) {
    if (size < 0) return -1;
    // Set before the write and whatever its result, since a failed write may still have changed
    // part of the file.
    unsaved = true;
    return int(transferAll(::write, handle, static_cast<const char*>(buf), size_t(size)));
}

int fileClose(int handle) {
    int result = close(handle);
    // The flag is shared by all handles, so the host is told at the next close, whichever handle
    // that is.
    if (unsaved) tellWritten();
    return result;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    int fd = fileOpenRead(path);
    if (fd < 0) return false;
    uint8_t chunk[65536];
    long n;
    while ((n = transferAll(::read, fd, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
    close(fd);
    // The loop ends with 0 at the end of the file or -1 on an error; after an error, out still
    // holds what was read before it.
    return n == 0;
}

// The file a chain of symbolic links ends at, whether it exists yet or not.
static std::string linkTarget(std::string path) {
    // The limit ends a circle of links. readlink fails on a plain or absent file, and that is the
    // normal way out.
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        std::string to(buf, size_t(n));
        // A relative target counts from the link's own folder: /a/b pointing to c/d leads to
        // /a/c/d.
        path = to[0] == '/' ? to : folderOf(path) + "/" + to;
    }
    return path;
}

// A link stays a link: the file it names is the one replaced.
bool writeFileReplacing(const char* linkOrPath, const void* data, size_t size, unsigned mode) {
    if (!linkOrPath || !*linkOrPath) return false;
    std::string target = linkTarget(linkOrPath);
    const char* path = target.c_str();
    // The temporary file lies beside the target because rename cannot cross file systems. The
    // rename swaps the name in one step, so a reader finds either the old content or the new.
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner alone, so the wanted mode is set here. The data is
    // synced before the rename, or a crash could leave the name on an incomplete file.
    bool ok = fchmod(fd, mode_t(mode)) == 0 &&
              transferAll(::write, fd, static_cast<const char*>(data), size) == long(size) && fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed; its own failure counts
    // too.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path) == 0;
    if (!ok) {
        // The target has not been touched at this point, so a failed write leaves the old file as
        // it was.
        unlink(temp.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    tellWritten();
    return true;
}

bool fileExists(const char* path) {
    struct stat st;
    // Folders count as well, and a link counts only if what it points to exists.
    return path && stat(path, &st) == 0;
}

std::string programDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink adds no NUL, so the length comes from its result.
    return folderOf(std::string(buf, size_t(n)));
}

std::string dataPath(const char* name) {
    const std::string bin = programDir();
    // The program's own folder goes first, then share beside it: for /opt/q/bin that is
    // /opt/q/share/quillbex.
    const std::string folders[] = {bin, folderOf(bin) + "/share/quillbex"};
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + name;
        if (fileExists(path.c_str())) return path;
    }
    std::fprintf(stderr, "quillbex: %s is in neither %s nor %s\n", name, folders[0].c_str(), folders[1].c_str());
    return "";
}

std::string configDir() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = homeDir() + "/.config";
    }
    // Results are not checked here: if a folder could not be made, opening the file in it fails
    // later.
    makeFolder(base);
    std::string dir = base + "/quillbex";
    makeFolder(dir);
    return dir;
}

int profileString(const char* section, const char* key, const char* def, char* buf, int size, const char* file) {
    if (!buf || size <= 0) return 0;
    std::string_view value = def ? def : "";
    std::vector<uint8_t> bytes;
    // Declared outside the block because value may point into these lines until it is copied to
    // buf.
    std::vector<std::string> lines;
    if (section && key && file && readWholeFile(profilePath(file).c_str(), bytes)) {
        lines = splitLines(bytes);
        KeyPlace place = findKey(lines, section, key);
        std::string_view k;
        // A key with nothing after '=' gives an empty string, not the default; the default is for
        // a key that is not found.
        if (place.keyLine >= 0) keyLine(lines[size_t(place.keyLine)], k, value);
    }
    // A text file may still hold a NUL byte: the value ends there.
    value = value.substr(0, value.find('\0'));
    // One byte is kept for the NUL: with size 8 a value of 10 characters is cut to 7, and 7 is
    // returned.
    size_t n = std::min(value.size(), size_t(size - 1));
    std::copy_n(value.data(), n, buf);
    buf[n] = '\0';
    return int(n);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file) return false;
    // Names and values that would break the line structure are refused.
    std::string_view sec = trim(section), k = trim(key), v = trim(value);
    if (sec.empty() || k.empty() || hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(v) ||
        sec.find(']') != std::string_view::npos || k.find('=') != std::string_view::npos)
        return false;
    std::string path = profilePath(file);
    std::vector<uint8_t> bytes;
    readWholeFile(path.c_str(), bytes);
    std::vector<std::string> lines = splitLines(bytes);
    KeyPlace place = findKey(lines, sec, k);
    std::string entry = std::string(k) + "=" + std::string(v);
    if (place.keyLine >= 0) {
        // The key keeps the spelling the file gave it.
        std::string_view oldKey, oldValue;
        keyLine(lines[size_t(place.keyLine)], oldKey, oldValue);
        // The new line is complete before the assignment replaces the text that oldKey points
        // into.
        lines[size_t(place.keyLine)] = std::string(oldKey) + "=" + std::string(v);
    } else if (place.sectionEnd >= 0) {
        lines.insert(lines.begin() + place.sectionEnd + 1, entry);
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(sec) + "]");
        lines.push_back(entry);
    }
    std::string text;
    // Lines that ended in "\r\n" are written back with "\n" alone, as splitLines removed the "\r".
    for (const std::string& line : lines) text += line + "\n";
    return writeFileReplacing(path.c_str(), text.data(), text.size());
}

}  // namespace plat
