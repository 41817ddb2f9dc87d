// Standard input reading the given bytes (then its end) while the object lives.
#pragma once

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Swaps descriptor 0 for a pipe and puts the saved one back on destruction, so objects must be
// nested, not interleaved.
class stdin_from {
public:
    explicit stdin_from(const std::string& bytes) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        // Nothing reads the pipe yet, so the bytes must fit in its capacity or this write blocks.
        if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        // With no write end left open, the reader meets end of file after the bytes.
        close(fds[1]);
        saved_ = dup(0);
        __fpurge(stdin);
        clearerr(stdin);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    ~stdin_from() {
        // Drops unread bytes and the end-of-file mark, which would otherwise carry over to the
        // restored input.
        __fpurge(stdin);
        clearerr(stdin);
        dup2(saved_, 0);
        close(saved_);
    }
    stdin_from(const stdin_from&) = delete;
    stdin_from& operator=(const stdin_from&) = delete;

private:
    int saved_;
};
