#pragma once

// Starts the run-time library the way the qvw entry does (idempotent).
void start_test_runtime();
