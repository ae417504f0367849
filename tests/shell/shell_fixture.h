// Starts the program on the headless host for each test and shuts it down.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "doubles.h"
#include "hosts/headless_host.h"
#include "platform/window.h"

namespace shelltest {

plat::HeadlessHost& headless();
// A fresh configuration folder, so no profile of the user is read.
std::string makeTempDir();

// Takes and dispatches messages until none is waiting; true if the quit
// message came.
bool pumpMessages();

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::string configDir_;
};

}  // namespace shelltest
