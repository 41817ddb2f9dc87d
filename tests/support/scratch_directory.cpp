// Every unit-test program runs in a scratch directory of its own: what the
// run-time and the tests write into the current directory (the error report
// "qv.err" of every fatal path, the trace file, the files and folders of the
// include and file tests) goes there, and the directory the tests were started
// in is left as it was. Death-test children inherit it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ScratchDirectory : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("unit_test_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        started_in_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(started_in_);
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
    fs::path started_in_;
};

[[maybe_unused]] ::testing::Environment* const scratch_directory =
    ::testing::AddGlobalTestEnvironment(new ScratchDirectory);

}  // namespace
