// Starts the program on the headless host for each test and shuts it down.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles.h"
#include "hosts/headless_host.h"
#include "platform/window.h"
#include "support/headless.h"

namespace shelltest {

plat::HeadlessHost& headless();
// A fresh configuration folder, so no profile of the user is read.
std::string makeTempDir();

using qbxtest::pumpMessages;
// Hands events to the host for the next pump.
void push(const std::vector<plat::HostEvent>& events);

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::string configDir_;
};

}  // namespace shelltest
