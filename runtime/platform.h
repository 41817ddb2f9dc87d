// Platform constants. The process entry (driver/entry) chooses the build once,
// before anything else runs; shared code that behaves differently in the two
// builds tests these values.
#pragma once

enum class Build { windows, dos };

extern int on_windows;             // qvw: 1
extern int on_dos;                 // qv: 1
extern int on_unix;                // always 0
extern const char* platform_name;  // "WIN32" / "DOS32"
extern const char* version_text;   // "2.5"
extern const char* version_label;  // "2.5 official"
extern char dir_separator;         // '\\'
extern char path_list_separator;   // ';'
extern const char* separator_chars;  // "\\/:"

void set_platform(Build build);
inline int platform_number() { return on_dos ? 1 : 2; }
