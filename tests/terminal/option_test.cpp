// The program's --terminal option: the console it starts with (the classic
// terminal's row labels, or none), or a refusal of the value.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png.h"
#include "support/desktop.h"

namespace {

// Dark pixels where the classic terminal draws its row labels: left of the
// text, from the first row to the last.
int LabelInk(const plat::Surface& s) {
    int n = 0;
    for (int y = 20; y < 340; ++y)
        for (int x = 4; x < 28; ++x) n += s.at(x, y) == 0x000000;
    return n;
}

TEST(TerminalOption, ChoosesTheConsolesTerminalOrRefusesTheValue) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qbx_term_option_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string shot = (dir / "shot.png").string();
    struct Case {
        std::vector<std::string> option;
        int exitCode;
        bool labels;
    };
    const Case cases[] = {
        {{"--terminal", "classic"}, 0, true},
        {{"--terminal=modern"}, 0, false},
        {{}, 0, false},  // modern unless asked
        {{"--terminal", "vt52"}, 2, false},
        {{"--terminal"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.empty() ? "no option" : c.option.back());
        std::filesystem::remove(shot);
        std::vector<std::string> argv = {QBX_BIN_DIR "/quillbex", "--headless", "--quit-after", "1000",
                                         "--screenshot", shot, "--port", "COM2=exec:sleep 20"};
        argv.insert(argv.end(), c.option.begin(), c.option.end());
        const pid_t pid = qbxtest::spawn(argv, {"XDG_CONFIG_HOME=" + dir.string()});
        int status = 0;
        ASSERT_TRUE(qbxtest::reap(pid, 20000, &status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        if (c.exitCode != 0) continue;
        plat::Surface s;
        ASSERT_TRUE(plat::loadPng(shot.c_str(), s));
        if (c.labels)
            EXPECT_GT(LabelInk(s), 100);
        else
            EXPECT_EQ(LabelInk(s), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
