/*
 * Gives each test a freshly started program and takes it down afterwards. The headless platform is
 * started once and shared by all tests of the process, while the configuration folder, the doubles
 * and the state machine are renewed each time. The folder has to be in the environment before
 * start-up.
 */
#include "shell_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "shell/quillbex.h"
#include "shell/state.h"

namespace shelltest {

plat::HeadlessHost& headless() {
    static bool started = [] {
        plat::AppOptions opts;
        opts.headless = true;
        return plat::startPlatform(opts);
    }();
    EXPECT_TRUE(started);
    return *dynamic_cast<plat::HeadlessHost*>(plat::host());
}

void push(const std::vector<plat::HostEvent>& events) {
    for (const plat::HostEvent& ev : events) headless().push(ev);
}

std::string makeTempDir() {
    // mkdtemp writes the name into the pattern itself, so this must be a writable array.
    char pattern[] = "/tmp/qbxshellXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void ShellTest::SetUp() {
    headless();
    configDir_ = makeTempDir();
    setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    resetDoubles();
    ResetStateMachine();
    headless().maximized = false;  // start-up shows the main window maximised
    ASSERT_TRUE(StartQuillbex());
}

void ShellTest::TearDown() {
    // A test may already have closed the window; hWndMain is then null.
    if (hWndMain) plat::destroyWindow(hWndMain);
    // Works off the messages left by the closing, so they do not reach the next test.
    pumpMessages();
    ResetStateMachine();
    std::filesystem::remove_all(configDir_);
}

}  // namespace shelltest
