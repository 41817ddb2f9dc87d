// The start-up sequence: StartUp, StartUpContinued and RunInterpreter, in that
// order; the process ends through Cleanup and never comes back here.
#pragma once

#include <string>

[[noreturn]] void StartUp(int argc, char** argv);
[[noreturn]] void StartUpContinued();
// Ends the process through Cleanup; StartUpContinued goes on to StartUpExit
// should it ever come back.
void RunInterpreter();
// Symbols 1 to 4 of an empty symbol table: the call-back machinery's three
// temporaries and its pseudo routine with the stub's code.
void make_call_back_symbols();
// Reached only if RunInterpreter came back: ends the process with status 0.
[[noreturn]] void StartUpExit();

// install_dir from the values of TRVDIR and HOME (nullptr when not set); HOME
// counts only on Unix.
std::string installation_directory(const char* trvdir, const char* home);
