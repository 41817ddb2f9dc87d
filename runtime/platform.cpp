/*
 * Holds the platform values that shared code tests, initialised for the Windows build;
 * set_platform rewrites the flags, name and separators together, so they agree, and leaves the
 * version strings as they are.
 */
#include "runtime/platform.h"

int on_windows = 1;
int on_dos = 0;
int on_unix = 0;
const char* platform_name = "WIN32";
const char* version_text = "2.5";
const char* version_label = "2.5 official";
char dir_separator = '\\';
char path_list_separator = ';';
const char* separator_chars = "\\/:";

void set_platform(Build build) {
    on_windows = build == Build::windows;
    on_dos = build == Build::dos;
    on_unix = 0;
    platform_name = on_dos ? "DOS32" : "WIN32";
    // The separators follow on_unix, which neither build sets.
    dir_separator = on_unix ? '/' : '\\';
    path_list_separator = on_unix ? ':' : ';';
    separator_chars = on_unix ? "/" : "\\/:";
}
