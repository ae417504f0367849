// The program as a user starts it from a shell: --help, --version, option
// errors, the exit status, and what `cmake --install` puts in place.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a shell command left behind. The status is the exit code, or -1 if the command could not be
// started or did not exit normally.
struct Result {
    int status;
    std::string output;  // stdout and stderr
};

// Runs a shell command for at most 30 s (status 124 when it ran out).
Result Shell(const std::string& command) {
    Result r{-1, ""};
    // The command is pasted in after "timeout 30", so it should be a single simple command. In a
    // pipeline or list, the time limit and the redirection would each cover just one part.
    FILE* p = popen(("timeout 30 " + command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads to the end before pclose() waits for the command. The other way round, a command with
    // much output could block on a full pipe.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quillbex() { return std::string(QBX_BIN_DIR) + "/quillbex"; }

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qbxcliXXXXXX").string();
        // mkdtemp() replaces the X's in the buffer itself, so pattern holds the real name by the
        // time it is copied. On failure the path is empty.
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() { fs::remove_all(path); }
};

// The option names and value names of --help: "--port COMn=DEVICE" and so on.
std::vector<std::string> UsageLines(const std::string& help) {
    std::vector<std::string> out;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "  --") != 0) continue;
        // The search starts past the indent and stops at the gap before the description. In "
        // --port COMn=DEVICE    the device" the gap is at 20, so 18 characters from position 2 are
        // kept. A line without a gap is taken whole.
        const size_t end = line.find("  ", 2);
        out.push_back(line.substr(2, end == std::string::npos ? std::string::npos : end - 2));
    }
    return out;
}

TEST(CommandLine, HelpVersionAndRefusedOptions) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "  --port COMn=DEVICE    the device behind a port"},
        {"-h", 0, "  --debug               show the Debug menu"},
        {"--version", 0, "quillbex " QBX_VERSION "\n"},
        // A value left out: the next option is not taken for it.
        {"--port --headless", 2, "--port needs a value: --port COMn=DEVICE\n"},
        {"--script --headless", 2, "--script needs a value: --script FILE\n"},
        {"--headless --scale", 2, "--scale needs a value: --scale N\n"},
        {"--quit-after=soon", 2, "--quit-after needs milliseconds, not 'soon'"},
        {"--headless=yes", 2, "--headless takes no value"},
        {"--terminal --headless", 2, "--terminal needs a value: --terminal MODE\n"},
        {"--terminal=fancy", 2, "--terminal needs classic or modern, not 'fancy'"},
        {"--bogus", 2, "unknown argument '--bogus'"},
        // Options of a replay, or of a recording, without one.
        {"--headless --speed 2", 2, "--speed says how to play a recording: it goes with --replay FILE\n"},
        {"--hold --headless", 2, "--hold says how to play a recording: it goes with --replay FILE\n"},
        {"--record-clear", 2, "--record-clear goes with --record FILE\n"},
        // A run nothing ends but a signal says so; SIGTERM ends it the normal way.
        {"--headless & p=$!; sleep 1; kill $p; wait $p", 0,
         "quillbex: --headless without --script or --quit-after runs until a signal ends it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Shell("sh -c '" + Quillbex() + " " + c.args + "'");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    const std::vector<std::string> usage = UsageLines(Shell(Quillbex() + " --help").output);
    for (const char* option : {"--headless", "--script FILE", "--screenshot FILE", "--quit-after MS",
                               "--port COMn=DEVICE", "--scale N", "--record FILE", "--replay FILE", "--speed X",
                               "--hold", "--terminal MODE", "--unsaved ANSWER", "--debug", "--version", "--help"})
        EXPECT_NE(std::find(usage.begin(), usage.end(), option), usage.end()) << option;
}

// Without a display the program's own line is the first the user reads,
// before anything the display libraries say.
TEST(CommandLine, WithoutADisplayTheProgramSaysSoFirst) {
    struct Case {
        const char* env;
        const char* says;
    };
    const Case cases[] = {
        {"-u DISPLAY", "quillbex: cannot open the window: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"DISPLAY=:4093", "quillbex: cannot open the window: "},  // no server there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const Result r =
            Shell(std::string("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER ") + c.env + " " + Quillbex());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output.rfind(c.says, 0), 0u) << r.output;
    }
}

// The README runs programs from build/bin after ./scripts/demo.sh: the demo
// builds each of them.
TEST(CommandLine, TheDemoBuildsEveryProgramTheReadmeRuns) {
    auto read = [](const std::string& name) {
        std::ifstream in(std::string(QBX_SOURCE_DIR) + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string readme = read("README.md"), demo = read("scripts/demo.sh");
    const size_t targets = demo.find("--target ");
    ASSERT_NE(targets, std::string::npos);
    std::istringstream line(demo.substr(targets, demo.find('\n', targets) - targets));
    const std::vector<std::string> built{std::istream_iterator<std::string>(line), std::istream_iterator<std::string>()};
    std::regex program(R"(build/bin/([a-z]+))");
    int seen = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), program), end; it != end; ++it, ++seen)
        EXPECT_NE(std::find(built.begin(), built.end(), (*it)[1].str()), built.end()) << (*it)[1];
    EXPECT_GT(seen, 0);
}

TEST(CommandLine, InstalledProgramFindsItsDataAndTheManualListsEveryOption) {
    TempDir prefix;
    const Result install = Shell("'" QBX_CMAKE "' --install '" QBX_BUILD_DIR "' --prefix '" + prefix.path.string() + "'");
    ASSERT_EQ(install.status, 0) << install.output;
    const fs::path page = prefix.path / "share/man/man6/quillbex.6";
    ASSERT_TRUE(fs::exists(page));
    for (const char* file : {"bin/quillbex", "bin/elxsim", "bin/qbxdump", "share/man/man6/elxsim.6",
                             "share/man/man1/qbxdump.1", "share/quillbex/SHIP.DLL", "share/quillbex/6x10.FON"})
        EXPECT_TRUE(fs::exists(prefix.path / file)) << file;
    // Installed, the program finds its data in share/quillbex: it starts (status 1 if not) and ends as asked.
    const Result run = Shell("env XDG_CONFIG_HOME='" + prefix.path.string() + "' '" +
                             (prefix.path / "bin/quillbex").string() +
                             "' --headless --port COM2=/nonexistent/line --quit-after 800");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("is in neither"), std::string::npos) << run.output;
    const Result man = Shell("env MANWIDTH=120 man -l '" + page.string() + "'");
    ASSERT_EQ(man.status, 0) << man.output;
    for (const std::string& option : UsageLines(Shell(Quillbex() + " --help").output))
        EXPECT_NE(man.output.find("       " + option), std::string::npos) << option << " is not in the manual";
    for (const char* text : {"quillbex.ini", "file=PATH", "debug=1", "*.prf", "SHIP.DLL", "6x10.FON",
                             "Terminal=classic", "Backspace=BS", "XDG_CONFIG_HOME", "EXIT STATUS"})
        EXPECT_NE(man.output.find(text), std::string::npos) << text;
}

// Ends the way the player chose: 0, also after an error box; 1 only when the
// program could not start.
TEST(CommandLine, ExitStatusSaysWhetherSomethingFailed) {
    TempDir dir;
    // A copy of the program without the ship library beside it.
    const fs::path bare = dir.path / "bare";
    fs::create_directories(bare);
    fs::copy_file(Quillbex(), bare / "quillbex");
    // The font is copied too, so that the ship library is the one thing missing and the failed
    // start can be put down to it.
    fs::copy_file(std::string(QBX_BIN_DIR) + "/6x10.FON", bare / "6x10.FON");
    struct Case {
        const char* what;
        std::string program;
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"the window closed while the port's error box is open", Quillbex(), "800 quit\n", 0},
        {"Exit after the error box", Quillbex(), "800 key Return\n1200 alt e\n", 0},
        {"no ship library", (bare / "quillbex").string(), "800 key Return\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path script = dir.path / "script.txt";
        // The same file is overwritten for each case. The temporary stream closes at the
        // semicolon, so the script is complete before the program reads it.
        std::ofstream(script) << c.script;
        // Pointing the configuration directory at the temporary one keeps the settings of whoever
        // runs the test from affecting the result.
        const Result r = Shell("env XDG_CONFIG_HOME='" + dir.path.string() + "' '" + c.program +
                               "' --headless --port COM2=/nonexistent/line --script '" + script.string() + "'");
        EXPECT_EQ(r.status, c.status) << r.output;
    }
}

}  // namespace
