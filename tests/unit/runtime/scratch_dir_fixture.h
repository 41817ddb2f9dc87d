// Fixtures for tests that run in a fresh scratch directory, so that the files
// the code under test makes (fatal reports among them) never land in the
// directory the tests run from; each test goes back to that directory after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "runtime/fatal.h"
#include "tests/unit/runtime/child_process.h"

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        old_dir = getcwd(cwd, sizeof cwd) ? cwd : "/";
        dir = make_scratch_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }

    std::string old_dir, dir;
};

// The same, with a fatal error ending the process without the exit pause.
class QuietScratchDirTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        quiet_exit = 1;
    }
    void TearDown() override {
        quiet_exit = 0;
        ScratchDirTest::TearDown();
    }
};
