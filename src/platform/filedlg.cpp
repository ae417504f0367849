// The open and save file dialogs: a file name edit, the current folder, and
// a list of its subfolders and of the files that match the filter. Folders
// are entered by choosing them (".." goes up); a name with wildcards becomes
// the list's pattern.
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog_internal.h"
#include "platform/files.h"
#include "platform/font.h"

namespace plat {

namespace {

// Runs the open and the save dialog on one shared browser state: the folder, the pattern, the
// sorted entries and the scroll position. runFileDialog resets that state and starts the dialog.
// Each change of folder or pattern goes through showFolder, which rereads the entries and repaints
// the list. A click in the list only puts a name into the edit, and a double click then calls
// accept, as OK does, so typed and clicked names take the same path. The caller's buffer is
// written at one place, at the end of accept, once chosenPath has agreed.
constexpr uint16_t NameEdit = 1152;
constexpr uint16_t FolderText = 1088;
constexpr uint16_t TypeText = 1089;
constexpr const char* ListClass = "QbxFileList";
// Counts ".." as well as folders and files; readFolder drops what comes after this many.
constexpr size_t MaxEntries = 4096;
// In pixels, unlike the list's own position and size, which are in dialog units.
constexpr int ScrollStrip = 12;
constexpr int MaxFolderChars = 36;

// Dialog units.
constexpr int ListX = 8, ListY = 44, ListW = 150, ListH = 104;

// The list is not in this table: fileDlgProc creates it in the gap left between y 44 and 148.
const ControlDef Controls[] = {
    {Ctl::Static, NoId, "File Name:", ListX, 6, ListW, 8, 0},
    {Ctl::Edit, NameEdit, "", ListX, 16, ListW, 12, CtlHScroll},
    {Ctl::StaticNoWrap, FolderText, "", ListX, 32, ListW, 8, 0},
    {Ctl::Static, NoId, "List Files of Type:", 8, 152, 76, 8, 0},
    {Ctl::StaticNoWrap, TypeText, "", 86, 152, 126, 8, 0},
    {Ctl::DefPushButton, IdOk, "OK", 166, 16, 46, 14, 0},
    {Ctl::PushButton, IdCancel, "Cancel", 166, 34, 46, 14, 0},
};

// The name is kept bare, as joinPath needs it; paintList adds the brackets around folders.
struct Entry {
    std::string name;
    bool folder = false;
};

// selected, top and lastClickIndex are indexes into entries, so they hold only for the current
// order of that list. caption may point at the caller's title, which must live as long as the
// dialog.
struct Browser {
    FileDialog* fd = nullptr;
    bool save = false;
    const char* caption = "";
    std::string folder;
    std::string description;
    std::string pattern;  // patterns separated by ';'
    std::vector<Entry> entries;
    int selected = -1;
    int top = 0;
    Wnd* list = nullptr;
    uint32_t lastClickMs = 0;
    int lastClickIndex = -1;
};

Browser browser;

// stat follows symbolic links, so a link to a folder counts as a folder and can be entered.
bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves links, "." and ".." to an absolute path, which keeps the shown folder from growing with
// each step up. The path must exist: otherwise the result is empty, and callers test for that.
std::string realFolder(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// An absolute name replaces the folder altogether. The root is a case of its own so that "/" and
// "a" give "/a" and not "//a".
std::string joinPath(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool matches(const std::string& name) {
    size_t pos = 0;
    // With "*.txt;*.doc" the first round takes 0 to 5 and the second 6 to 11; pos is then 12, past
    // the size of 11, and the loop ends. Empty pieces, as after a trailing ';', match nothing.
    while (pos <= browser.pattern.size()) {
        size_t end = browser.pattern.find(';', pos);
        if (end == std::string::npos) end = browser.pattern.size();
        std::string one = browser.pattern.substr(pos, end - pos);
        if (!one.empty() && fnmatch(one.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        pos = end + 1;
    }
    return false;
}

bool entryBefore(const Entry& a, const Entry& b) {
    // std::sort needs a strict order, so ".." compared with itself must give false. After "..",
    // folders come before files, and names within each group are compared without regard to case.
    if (a.name == "..") return b.name != "..";
    if (b.name == "..") return false;
    if (a.folder != b.folder) return a.folder;
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

void readFolder() {
    // The indexes are reset together with the entries they point into. A folder that cannot be
    // opened leaves an empty list.
    browser.entries.clear();
    browser.selected = -1;
    browser.top = 0;
    DIR* d = opendir(browser.folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        bool up = name == "..";
        // Hidden names are left out, but ".." also starts with a dot and must stay as the way up.
        if (browser.entries.size() >= MaxEntries || name == "." || (name[0] == '.' && !up)) continue;
        if (up && browser.folder == "/") continue;
        bool folder = isFolder(joinPath(browser.folder, name));
        // The pattern applies to files alone; folders are listed whatever it is, or the user could
        // not move through them.
        if (folder || matches(name)) browser.entries.push_back(Entry{name, folder});
    }
    closedir(d);
    std::sort(browser.entries.begin(), browser.entries.end(), entryBefore);
}

void showFolder(Wnd* dlg) {
    std::string shown = browser.folder;
    // Keeps the end of a long path, which tells the most: of 40 characters the last 33 stay, and
    // with the dots that makes 36. Only the shown text is cut, not browser.folder.
    if (shown.size() > size_t(MaxFolderChars)) shown = "..." + shown.substr(shown.size() - (MaxFolderChars - 3));
    setDlgItemText(dlg, FolderText, shown.c_str());
    readFolder();
    invalidate(browser.list, nullptr, false);
}

// --- the list ------------------------------------------------------------------

int rowHeight(Dc* dc) { return std::max(textMetrics(dc).height, 1); }

int visibleRows(Wnd* list) {
    Dc* dc = getDc(list);
    // The font must be the one paintList selects, or the rows counted here would differ from the
    // rows drawn.
    selectFont(dc, systemFont());
    // The 2 pixels are the frame's top and bottom lines. At least one row is reported, so a page
    // step always moves.
    int rows = std::max((clientRect(list).height() - 2) / rowHeight(dc), 1);
    releaseDc(list, dc);
    return rows;
}

void scrollTo(int top) {
    // With 50 entries and 13 visible rows the last top is 37, so a page down from 30 stops there
    // and a page up from 5 stops at 0. A list that fits stays at 0.
    int maxTop = std::max(int(browser.entries.size()) - visibleRows(browser.list), 0);
    browser.top = std::clamp(top, 0, maxTop);
    invalidate(browser.list, nullptr, false);
}

void paintList(Wnd* list) {
    PaintInfo ps;
    Dc* dc = beginPaint(list, &ps);
    selectFont(dc, systemFont());
    setBkMode(dc, BkMode::Transparent);
    Rect r = clientRect(list);
    Brush white{false, 0xFFFFFF}, black{false, 0x000000}, face{false, DialogFace}, mark{false, 0x000080};
    fillRect(dc, r, &white);
    int rowH = rowHeight(dc);
    int textRight = r.right - ScrollStrip;
    for (int row = 0; browser.top + row < int(browser.entries.size()); ++row) {
        int y = 1 + row * rowH;
        // A last row that fits only in part is still drawn, though visibleRows does not count it.
        if (y >= r.bottom - 1) break;
        int index = browser.top + row;
        const Entry& e = browser.entries[size_t(index)];
        std::string label = e.folder ? "[" + e.name + "]" : e.name;
        bool chosen = index == browser.selected;
        if (chosen) fillRect(dc, Rect{1, y, textRight, y + rowH}, &mark);
        setTextColor(dc, chosen ? 0xFFFFFF : 0x000000);
        textOut(dc, 3, y, label.c_str(), int(label.size()));
    }
    // The scroll strip: a click above the middle goes a page up, below it a page down.
    Rect strip{textRight, 0, r.right, r.bottom};
    // Drawn after the rows, so it covers the end of any label too long for its row; the frames
    // come last so that no fill covers them.
    fillRect(dc, strip, &face);
    // At least 1, as the thumb divides by it; an empty list then gets a thumb of full height.
    int count = std::max(int(browser.entries.size()), 1);
    int rows = std::max((r.height() - 2) / rowH, 1);
    // The thumb covers the visible share of the entries: with height 208, 50 entries, 13 rows and
    // top 10 it runs from 208 * 10 / 50 = 41 to 208 * 23 / 50 = 95.
    int thumbTop = strip.height() * browser.top / count;
    int thumbBottom = strip.height() * std::min(browser.top + rows, count) / count;
    fillRect(dc, Rect{strip.left + 2, thumbTop + 1, strip.right - 2, std::max(thumbBottom - 1, thumbTop + 2)}, &black);
    frameRect(dc, strip, &black);
    frameRect(dc, r, &black);
    endPaint(list, &ps);
}

void accept(Wnd* dlg);

void clickList(Wnd* list, int x, int y, bool doubleClick) {
    Rect r = clientRect(list);
    if (x >= r.right - ScrollStrip) {
        int page = visibleRows(list);
        scrollTo(browser.top + (y < r.height() / 2 ? -page : page));
        return;
    }
    Dc* dc = getDc(list);
    selectFont(dc, systemFont());
    // Row 0 starts at y 1, below the frame. With rows 16 high, y 40 gives 39 / 16 = 2, the third
    // visible row.
    int index = browser.top + (y - 1) / rowHeight(dc);
    releaseDc(list, dc);
    // Division rounds towards zero, so y 0 would otherwise count as the first row.
    if (y < 1 || index >= int(browser.entries.size())) return;
    uint32_t now = tickCount();
    // Two quick clicks on the same entry count as a double click even when no double-click message
    // comes. The unsigned difference stays right when the tick count wraps.
    doubleClick = doubleClick ||
                  (index == browser.lastClickIndex && now - browser.lastClickMs <= uint32_t(DoubleClickMs));
    // Forgotten after a double click, so a third quick click starts a new pair.
    browser.lastClickIndex = doubleClick ? -1 : index;
    browser.lastClickMs = now;
    browser.selected = index;
    invalidate(list, nullptr, false);
    Wnd* dlg = parentOf(list);
    setDlgItemText(dlg, NameEdit, browser.entries[size_t(index)].name.c_str());
    // Must come last: accept may reread the folder, which empties the entries, or end the dialog.
    if (doubleClick) accept(dlg);
}

int32_t listProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
    case MsgPaint: paintList(wnd); return 0;
    case MsgLButtonDown:
    case MsgLButtonDblClk: clickList(wnd, lowWord(lParam), highWord(lParam), msg == MsgLButtonDblClk); return 0;
    default: return defWindowProc(wnd, msg, wParam, lParam);
    }
}

// --- choosing --------------------------------------------------------------------

std::string trimmed(const char* s) {
    // Only spaces are removed. A text of nothing but spaces gives an empty string, which accept
    // answers with a beep.
    std::string t = s;
    size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

std::string folderPart(const std::string& path) {
    // The path must contain a slash; callers either build it with joinPath or check first.
    // "/a.txt" gives "/" rather than an empty string.
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is the name.
std::string namePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool complain(Wnd* dlg, const std::string& text) {
    // The constant false lets chosenPath show the message and refuse in one statement.
    messageBox(dlg, text.c_str(), browser.caption, BoxOk | BoxIconStop);
    return false;
}

// The full path of a typed name, or false (having said why) when it cannot be taken.
bool chosenPath(Wnd* dlg, const std::string& typed, std::string& path) {
    path = joinPath(browser.folder, typed);
    const FileDialog& fd = *browser.fd;
    // Any dot in the name counts as an extension: with "txt", "notes" becomes "notes.txt" while
    // "notes.old" stays. This comes before the existence checks, so they test the final name.
    if (fd.defaultExt && *fd.defaultExt && namePart(path).find('.') == std::string::npos)
        path += std::string(".") + fd.defaultExt;
    // Only the folder is resolved, because a file about to be saved need not exist and realpath
    // would fail on it. From /data/docs, "../b.txt" becomes /data/b.txt.
    std::string folder = realFolder(folderPart(path));
    if (folder.empty() || !isFolder(folder)) return complain(dlg, path + "\nThe folder does not exist.");
    path = joinPath(folder, namePart(path));
    if (!browser.save && fd.mustExist && !fileExists(path.c_str()))
        return complain(dlg, namePart(path) + "\nFile not found.\nCheck the file name and try again.");
    if (browser.save && fd.confirmOverwrite && fileExists(path.c_str())) {
        std::string ask = path + " already exists.\nDo you want to replace it?";
        if (messageBox(dlg, ask.c_str(), browser.caption, BoxYesNo | BoxIconQuestion) != IdYes) return false;
    }
    // Equal is already too long, as the terminating NUL needs a byte: a buffer of 260 takes 259
    // characters. The copy in accept relies on this check.
    if (path.size() >= size_t(fd.fileSize)) return complain(dlg, path + "\nThe path is too long.");
    return true;
}

void accept(Wnd* dlg) {
    char buf[MaxControlText];
    dlgItemText(dlg, NameEdit, buf, sizeof buf);
    std::string typed = trimmed(buf);
    if (typed.empty()) return messageBeep();
    std::string target = joinPath(browser.folder, typed);
    // Folders are tried before wildcards and file names, so ".." or a typed folder is entered and
    // the dialog stays open.
    if (isFolder(target)) {
        browser.folder = realFolder(target);
        setDlgItemText(dlg, NameEdit, "");
        return showFolder(dlg);
    }
    if (typed.find_first_of("*?") != std::string::npos) {
        std::string folder = typed.find('/') == std::string::npos ? browser.folder : realFolder(folderPart(target));
        if (folder.empty()) return messageBeep();
        browser.folder = folder;
        browser.pattern = namePart(typed);
        return showFolder(dlg);
    }
    if (namePart(typed).empty()) return messageBeep();
    std::string path;
    if (!chosenPath(dlg, typed, path)) return;
    std::memcpy(browser.fd->file, path.c_str(), path.size() + 1);
    endDialog(dlg, IdOk);
}

// The first filter pair: its description and its patterns.
void takeFilter(const char* filter) {
    // The filter holds strings laid end to end, each closed by a NUL: "Text\0*.txt\0" gives "Text"
    // and "*.txt". A filter that is not empty must therefore have a second string, even an empty
    // one, which then means "*".
    browser.description = filter && *filter ? filter : "All files (*)";
    const char* pattern = filter && *filter ? filter + std::strlen(filter) + 1 : "*";
    browser.pattern = *pattern ? pattern : "*";
}

// A proposed name with a folder in front starts the dialog in that folder.
void takeProposedName(Wnd* dlg) {
    std::string proposed = browser.fd->file;
    size_t slash = proposed.rfind('/');
    if (slash != std::string::npos) {
        std::string folder = realFolder(folderPart(proposed));
        // If the folder does not exist, the whole proposed text stays in the edit for the user to
        // correct.
        if (!folder.empty() && isFolder(folder)) {
            browser.folder = folder;
            proposed = proposed.substr(slash + 1);
        }
    }
    setDlgItemText(dlg, NameEdit, proposed.c_str());
}

bool fileDlgProc(Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg == MsgInitDialog) {
        // The order matters: showFolder needs the list window to repaint, and takeProposedName may
        // change the folder that showFolder reads.
        browser.list = createWindow(ListClass, "", StyleChild | StyleVisible, dluToPixelsX(ListX), dluToPixelsY(ListY),
                                    dluToPixelsX(ListW), dluToPixelsY(ListH), dlg, nullptr, nullptr);
        takeProposedName(dlg);
        setDlgItemText(dlg, TypeText, browser.description.c_str());
        showFolder(dlg);
        setFocus(dlgItem(dlg, NameEdit));
        return true;
    }
    if (msg != MsgCommand) return false;
    if (id == IdOk) accept(dlg);
    if (id == IdCancel) endDialog(dlg, IdCancel);
    return true;
}

bool runFileDialog(FileDialog& fd, bool save) {
    // The buffer is input as well as output: it must hold a terminated string, which may be empty,
    // as the proposed name.
    if (!fd.file || fd.fileSize <= 0) return false;
    if (!isClassRegistered(ListClass)) registerClass(WndClass{ListClass, listProc});
    // Nothing carries over from an earlier dialog. As there is a single browser, two file dialogs
    // cannot be open at once.
    browser = Browser{};
    browser.fd = &fd;
    browser.save = save;
    browser.caption = fd.title ? fd.title : (save ? "Save As" : "Open");
    char cwd[PATH_MAX];
    if (fd.initialDir && isFolder(fd.initialDir))
        browser.folder = realFolder(fd.initialDir);
    else
        browser.folder = getcwd(cwd, sizeof cwd) ? cwd : "/";
    takeFilter(fd.filter);
    DialogTemplate tmpl{browser.caption, 0, 0, 220, 168, Controls, int(std::size(Controls))};
    int result = runDialog(nullptr, tmpl, fd.owner, fileDlgProc, true);
    browser.list = nullptr;
    return result == IdOk;
}

}  // namespace

bool openFileDialog(FileDialog& fd) { return runFileDialog(fd, false); }
bool saveFileDialog(FileDialog& fd) { return runFileDialog(fd, true); }

}  // namespace plat
