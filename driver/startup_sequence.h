// The start-up sequence: StartUp, StartUpContinued and RunInterpreter, in that
// order; the process ends through Cleanup and never comes back here.
#pragma once

[[noreturn]] void StartUp(int argc, char** argv);
[[noreturn]] void StartUpContinued();
[[noreturn]] void RunInterpreter();
