// Linked into every unit-test program: starts the run-time once, as the entry of
// qvw does, before any test makes a value.
#include <gtest/gtest.h>

#include "tests/support/runtime_env.h"

namespace {

struct RuntimeEnvironment : ::testing::Environment {
    void SetUp() override { start_test_runtime(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
