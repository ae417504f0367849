// Whole files, replacement writes, handle I/O, the folders and profile files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace {

// Sorted, because readdir promises no order and the tests compare with literal lists. A folder
// that can't be opened gives an empty list, the same as an empty folder.
std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const std::string& path) {
    // Zeroed so that a failed stat yields mode 0, which matches none of the modes the tests
    // expect. The mask drops the file type bits and keeps the permissions.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::string textOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::readWholeFile(path.c_str(), bytes);
    return std::string(bytes.begin(), bytes.end());
}

// ASSERT_TRUE inside a helper returns from the helper, not from the test that called it; the test
// is marked as failed but runs on.
void writeText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(plat::writeFileReplacing(path.c_str(), text.data(), text.size()));
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qbx_files_XXXXXX";
        // mkdtemp writes the folder's final name over the X characters, so tmpl has to be a
        // writable array and is copied into dir afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char* old = getenv("XDG_CONFIG_HOME");
        // Copied before setenv, which may invalidate the pointer getenv returned. hadXdg tells an
        // unset variable from an empty one, so TearDown can restore either state.
        oldXdg = old ? old : "";
        hadXdg = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // The call also creates the folder. Tests that list dir therefore expect "quillbex" in it
        // besides their own files.
        ASSERT_EQ(plat::configDir(), dir + "/quillbex");
    }
    void TearDown() override {
        if (hadXdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string dir, oldXdg;
    bool hadXdg = false;
};

TEST_F(FilesTest, ReplacingWriteKeepsMode0600AndLeavesNoTemporaryFile) {
    std::string path = dir + "/opts.prf";
    std::vector<uint8_t> big(200000);
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, zero and line
    // breaks included, so a text-minded read or write would be noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    writeText(path, "old contents");
    // Widened on purpose: the 0600 expected below can then come only from the replacing write, not
    // from the file's earlier state.
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(plat::writeFileReplacing(path.c_str(), big.data(), big.size()));

    std::vector<uint8_t> back;
    ASSERT_TRUE(plat::readWholeFile(path.c_str(), back));
    EXPECT_EQ(back, big);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"opts.prf", "quillbex"}));
}

TEST_F(FilesTest, FailedReplacingWriteReportsFailureAndKeepsNothing) {
    EXPECT_FALSE(plat::writeFileReplacing((dir + "/missing/x.prf").c_str(), "abc", 3));
    // Filled beforehand, so the check that follows proves a failed read empties the vector instead
    // of leaving old bytes in it.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(plat::readWholeFile((dir + "/nothing").c_str(), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(plat::readWholeFile(dir.c_str(), out));  // a folder is no file
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"quillbex"});
}

TEST_F(FilesTest, HandleIoCreatesTruncatesAndReadsShortAtTheEnd) {
    std::string path = dir + "/h.bin";
    // Longer than what is written next. Without truncation by fileCreate the file would read
    // "abc3456789" instead of "abc".
    writeText(path, "0123456789");
    chmod(path.c_str(), 0644);
    int h = plat::fileCreate(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(plat::fileWrite(h, "abc", 3), 3);
    EXPECT_EQ(plat::fileClose(h), 0);
    EXPECT_EQ(textOf(path), "abc");

    h = plat::fileOpenRead(path.c_str());
    ASSERT_GE(h, 0);
    char buf[16] = {};
    // The buffer has room for 16 bytes and the file holds 3, so the first read comes back short
    // with 3 and the second gives 0 for the end of the file.
    EXPECT_EQ(plat::fileRead(h, buf, sizeof buf), 3);
    EXPECT_EQ(plat::fileRead(h, buf, sizeof buf), 0);
    plat::fileClose(h);
    EXPECT_EQ(plat::fileOpenRead((dir + "/none").c_str()), -1);
    EXPECT_TRUE(plat::fileExists(path.c_str()));
    EXPECT_FALSE(plat::fileExists((dir + "/none").c_str()));

    std::string fresh = dir + "/fresh.bin";
    h = plat::fileCreate(fresh.c_str());
    ASSERT_GE(h, 0);
    plat::fileClose(h);
    EXPECT_EQ(modeOf(fresh), 0600u);
}

TEST_F(FilesTest, ConfigDirComesFromXdgOrHomeAndIsCreatedPrivate) {
    EXPECT_EQ(modeOf(dir + "/quillbex"), 0700u);

    std::string home = dir + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // An empty or relative value counts as if the variable were unset, and the folder under HOME
    // is used. Accepting "relative/path" would make the result depend on the current directory.
    for (const char* xdg : {"", "relative/path"}) {
        setenv("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ(plat::configDir(), home + "/.config/quillbex") << "XDG_CONFIG_HOME=" << xdg;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::configDir(), home + "/.config/quillbex");
    EXPECT_EQ(modeOf(home + "/.config/quillbex"), 0700u);
    setenv("HOME", oldHome.c_str(), 1);
}

TEST(ProgramDir, IsTheFolderOfTheRunningExecutable) {
    char a[PATH_MAX], b[PATH_MAX];
    // realpath resolves links and dots on both sides, so two spellings of the same folder compare
    // equal.
    ASSERT_NE(realpath(plat::programDir().c_str(), a), nullptr);
    ASSERT_NE(realpath(QBX_BIN_DIR, b), nullptr);
    EXPECT_STREQ(a, b);
}

TEST_F(FilesTest, ProfileReadsDefaultsWhenFileOrKeyIsMissing) {
    // The old contents show that an empty default is really written to the buffer when there is no
    // profile file.
    char buf[40] = "junk";
    EXPECT_EQ(plat::profileString("Preference", "file", "", buf, sizeof buf, "quillbex.ini"), 0);
    EXPECT_STREQ(buf, "");
    // The same key stands in another section, so a lookup that ignored sections would return "no".
    // The result is the length without the terminator, 4 for "dflt".
    writeText(dir + "/quillbex/quillbex.ini", "[Other]\nfile=no\n[Preference]\nname=x\n");
    EXPECT_EQ(plat::profileString("Preference", "file", "dflt", buf, sizeof buf, "quillbex.ini"), 4);
    EXPECT_STREQ(buf, "dflt");
}

TEST_F(FilesTest, ProfileLookupIgnoresCaseAndSpacesAndCutsToTheBuffer) {
    std::string ini = dir + "/quillbex/quillbex.ini";
    writeText(ini, "; settings\r\n[ preference ]\r\n  FILE = /home/u/a long name.prf  \r\n");
    char buf[40];
    // The spaces around the value and the carriage return are cut and the inner spaces kept: 8
    // characters of "/home/u/" and 15 of the name make 23.
    EXPECT_EQ(plat::profileString("Preference", "file", "", buf, sizeof buf, "quillbex.ini"), 23);
    EXPECT_STREQ(buf, "/home/u/a long name.prf");
    char small[8];
    // Eight bytes hold seven characters and the terminator, and the result is the length after the
    // cut, 7 and not 23. This call passes a full path, where the others pass a bare name that is
    // looked up in the configuration folder.
    EXPECT_EQ(plat::profileString("PREFERENCE", "File", "", small, sizeof small, ini.c_str()), 7);
    EXPECT_STREQ(small, "/home/u");
}

TEST_F(FilesTest, ProfileWritePreservesOtherLinesAndSections) {
    std::string ini = dir + "/quillbex/quillbex.ini";
    writeText(ini, "; keep me\n[Preference]\nfile=old.prf\nother=1\n\n[Window]\nx=3\n");
    // Section and key match in any case, and the line keeps its own spelling: "file" stays
    // although "FILE" was asked for.
    ASSERT_TRUE(plat::writeProfileString("preference", "FILE", "new.prf", "quillbex.ini"));
    EXPECT_EQ(textOf(ini), "; keep me\n[Preference]\nfile=new.prf\nother=1\n\n[Window]\nx=3\n");

    // A new key goes after the section's last entry but before the blank line, so the gap in front
    // of [Window] survives.
    ASSERT_TRUE(plat::writeProfileString("Preference", "added", "yes", "quillbex.ini"));
    EXPECT_EQ(textOf(ini), "; keep me\n[Preference]\nfile=new.prf\nother=1\nadded=yes\n\n[Window]\nx=3\n");

    // An unknown section is appended at the end with a blank line before it. In a new file, as the
    // next test shows, that blank line is left out.
    ASSERT_TRUE(plat::writeProfileString("Fresh", "k", "v", "quillbex.ini"));
    EXPECT_EQ(textOf(ini), "; keep me\n[Preference]\nfile=new.prf\nother=1\nadded=yes\n\n[Window]\nx=3\n\n[Fresh]\nk=v\n");
    EXPECT_EQ(modeOf(ini), 0600u);
    EXPECT_EQ(folderEntries(dir + "/quillbex"), std::vector<std::string>{"quillbex.ini"});
}

TEST_F(FilesTest, ProfileWriteCreatesTheFileAndRefusesLineBreaks) {
    ASSERT_TRUE(plat::writeProfileString("Preference", "file", "a.prf", "quillbex.ini"));
    EXPECT_EQ(textOf(dir + "/quillbex/quillbex.ini"), "[Preference]\nfile=a.prf\n");
    // A line break in the value would be read back as a new section, a ] would end the section
    // name early, and an = in the key would move the point where key and value divide. These are
    // refused, and the file keeps its contents.
    EXPECT_FALSE(plat::writeProfileString("Preference", "file", "a\n[Evil]\nx=1", "quillbex.ini"));
    EXPECT_FALSE(plat::writeProfileString("Pre]f", "file", "x", "quillbex.ini"));
    EXPECT_FALSE(plat::writeProfileString("Preference", "fi=le", "x", "quillbex.ini"));
    EXPECT_EQ(textOf(dir + "/quillbex/quillbex.ini"), "[Preference]\nfile=a.prf\n");
    char buf[40];
    plat::profileString("Preference", "file", "", buf, sizeof buf, "quillbex.ini");
    EXPECT_STREQ(buf, "a.prf");
}

}  // namespace
