#include "runtime/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/host/paths.h"
#include "runtime/host/region.h"
#include "runtime/machine_ops.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

file_slot file_table[FILE_TABLE_SIZE];
int con_opened = 0;
cached_file last_output_file = {NIL_WORD, nullptr, false};
cached_file last_input_file = {NIL_WORD, nullptr, false};

namespace {

constexpr int32_t MAX_OPEN_NAME = 254;
constexpr int32_t MAX_DIR_NAME = 255;

char element_byte(object x) { return static_cast<char>(static_cast<uint8_t>(object_to_byte(x))); }

// The number of bytes sequence_to_c_string writes before the terminator.
size_t text_length(object x) {
    return is_sequence(x) ? static_cast<size_t>(sequence_length(x)) : 1;
}

bool is_process_stream(FILE* f) { return f == stdin || f == stdout || f == stderr; }

void forget_cached_files() {
    last_output_file = {NIL_WORD, nullptr, false};
    last_input_file = {NIL_WORD, nullptr, false};
}

// The number to cache for x: an integer stands for itself, anything else never matches.
object cache_key(object x) { return is_integer(x) ? x : NIL_WORD; }

// The stream that gets and getc read file x from, through last_input_file.
const cached_file& input_file(object x) {
    if (x != last_input_file.number) {
        FILE* f = stream_for_file(x, MODE_READ);
        last_input_file = {cache_key(x), f, file_table[validate_file_number(x)].text_mode};
    }
    return last_input_file;
}

// qvw reads standard input from the console's line editor when the keyboard is
// the input; the console is made first.
bool reads_from_keyboard(FILE* f) {
    if (!on_windows || f != stdin) return false;
    ensure_console();
    return stdin_is_console != 0;
}

struct open_mode {
    const char* text;     // as the program writes it
    const char* stream;   // as the stream library gets it
    int32_t bits;
};
constexpr open_mode OPEN_MODES[] = {
    {"r", "r", MODE_READ},
    {"rb", "rb", MODE_READ},
    {"w", "w", MODE_WRITE},
    {"wb", "wb", MODE_WRITE},
    {"a", "a", MODE_WRITE | MODE_APPEND},
    {"ab", "ab", MODE_WRITE | MODE_APPEND},
    {"ub", "r+b", MODE_READ | MODE_WRITE},
    {"u", "r+", MODE_READ | MODE_WRITE},
};

// The range {} or {first, last} of lock_file and unlock_file as first and
// last byte; false (no lock) when last lies before first.
bool lock_range(object range, const char* message, uint64_t* first, uint64_t* last) {
    if (!is_sequence(range)) fatal_runtime_error(message);
    sequence_block* s = as_sequence(range);
    if (s->length == 0) {
        *first = 0;
        *last = 4294967295u;
    } else if (s->length == 2) {
        *first = static_cast<uint32_t>(to_integer(elements(s)[1]));
        *last = static_cast<uint32_t>(to_integer(elements(s)[2]));
    } else {
        fatal_runtime_error(message);
    }
    return *last >= *first;
}

bool set_lock(FILE* f, short type, uint64_t first, uint64_t last) {
    struct flock lk{};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = static_cast<off_t>(first);
    lk.l_len = static_cast<off_t>(last - first + 1);
    return fcntl(fileno(f), F_OFD_SETLK, &lk) == 0;
}

// ---- dir() --------------------------------------------------------------------

// '*' matches any run and '?' any one character, ignoring letter case.
bool glob_matches(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (*n) {
        if (*p == '?' || (*p != '*' && *p != '\0' && same(*p, *n))) {
            ++p, ++n;
        } else if (*p == '*') {
            star = p++;
            resume = n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// Names matched as the original platforms list files: letter case is ignored,
// and a pattern ending in ".*" also takes a name without a dot ("*.*" matches
// every name, "read*.*" matches README).
bool wildcard_matches(const char* pattern, const char* name) {
    if (glob_matches(pattern, name)) return true;
    size_t len = std::strlen(pattern);
    if (len < 2 || pattern[len - 2] != '.' || pattern[len - 1] != '*' || std::strchr(name, '.'))
        return false;
    std::string stem(pattern, len - 2);
    return glob_matches(stem.c_str(), name);
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

struct dir_entry {
    std::string name;
    struct stat info;
};

// The 9-element entry of dir(): name, attributes, size, date and time of the
// last change as DOS keeps them (years 1980..2107, seconds in steps of 2).
object make_dir_entry(const dir_entry& e) {
    bool is_dir = S_ISDIR(e.info.st_mode);
    std::string attributes;
    if (!(e.info.st_mode & S_IWUSR)) attributes += 'r';
    if (is_dir) attributes += 'd';

    struct tm t{};
    time_t when = e.info.st_mtime;
    localtime_r(&when, &t);
    int32_t year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday;
    int32_t hour = t.tm_hour, minute = t.tm_min, second = t.tm_sec / 2 * 2;
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    }
    int64_t size = is_dir ? 0 : static_cast<int64_t>(e.info.st_size);

    sequence_block* s = alloc_sequence(9);
    object* x = elements(s);
    x[1] = sequence_from_bytes(e.name.data(), e.name.size());
    x[2] = sequence_from_bytes(attributes.data(), attributes.size());
    x[3] = make_int_or_double(size);
    x[4] = year;
    x[5] = month;
    x[6] = day;
    x[7] = hour;
    x[8] = minute;
    x[9] = second;
    return make_sequence_word(s);
}

bool stat_entry(const std::string& path, struct stat* info) {
    return stat(path.c_str(), info) == 0 || lstat(path.c_str(), info) == 0;
}

// The entries that the listing of path gives: a directory's contents, one
// file, or the names of a directory that match a pattern. False when the
// listing cannot be opened.
bool read_listing(const std::string& path, std::vector<dir_entry>* found) {
    struct stat info;
    std::string dir, pattern;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        dir = path;
        pattern.assign(1, '*');
    } else {
        size_t slash = path.rfind('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!has_wildcard(last)) {
            if (last.empty() || !stat_entry(path, &info)) return false;
            found->push_back({last, info});
            return true;
        }
        pattern = last;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::string prefix = dir == "/" ? "/" : dir + "/";
    while (dirent* de = readdir(d)) {
        if (!wildcard_matches(pattern.c_str(), de->d_name)) continue;
        dir_entry e{de->d_name, {}};
        if (stat_entry(prefix + e.name, &e.info)) found->push_back(std::move(e));
    }
    closedir(d);
    std::sort(found->begin(), found->end(),
              [](const dir_entry& a, const dir_entry& b) { return a.name < b.name; });
    return true;
}

}  // namespace

// ---- the table and its checks ---------------------------------------------------

void init_file_table() {
    file_table[0] = {stdin, MODE_READ, true};
    file_table[1] = {stdout, MODE_WRITE, true};
    file_table[2] = {stderr, MODE_WRITE, true};
    for (int32_t i = 3; i < FILE_TABLE_SIZE; ++i) file_table[i] = {nullptr, 0, false};
    con_opened = 0;
    forget_cached_files();
}

int32_t validate_file_number(object x) {
    if (is_sequence(x)) fatal_runtime_error("file number must be an atom");
    int32_t n = is_integer(x) ? x : double_to_int32(double_value(x));
    if (n < 0 || n >= FILE_TABLE_SIZE) {
        fatal_runtime_errorf("bad file number (%ld)", static_cast<long>(n));
    }
    return n;
}

FILE* stream_for_file(object x, int32_t needed) {
    const file_slot& slot = file_table[validate_file_number(x)];
    if (slot.mode & needed) return slot.stream;
    if (slot.mode != 0) fatal_runtime_error("wrong file mode for attempted operation");
    fatal_runtime_errorf("file number %d is not open", validate_file_number(x));
}

FILE* stream_for_writing(object x) {
    if (x == last_output_file.number) return last_output_file.stream;
    FILE* f = stream_for_file(x, MODE_WRITE);
    last_output_file = {cache_key(x), f, file_table[validate_file_number(x)].text_mode};
    return f;
}

bool console_may_serve(int32_t file_number) { return file_number < 3 || con_opened; }

// ---- open and close ---------------------------------------------------------------

const char* (*short_file_name)(const char* name) = nullptr;

FILE* open_stream(const char* name, const char* mode) {
    if (compare_ignoring_case(name, "con") == 0) {
        if (FILE* tty = std::fopen("/dev/tty", mode)) return tty;
        // No terminal: the standard stream of the direction asked for.
        bool read_only = mode[0] == 'r' && !std::strchr(mode, '+');
        return read_only ? stdin : stdout;
    }
    if (short_file_name) name = short_file_name(name);
    FILE* f = std::fopen(host_path(name).c_str(), mode);
    if (!f) return nullptr;
    struct stat info;
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A directory is no file to read, as on the original platforms.
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

void close_stream(FILE* stream) {
    if (stream && !is_process_stream(stream)) std::fclose(stream);
}

object open_file(object name, object mode) {
    if (!is_sequence(mode)) fatal_runtime_error("open mode must be a sequence");
    if (!is_sequence(name)) fatal_runtime_error("device or file name must be a sequence");
    if (sequence_length(name) > MAX_OPEN_NAME) fatal_runtime_error("file name for open() is too long");
    if (sequence_length(mode) > 3) fatal_runtime_error("invalid open mode");

    char mode_text[4];
    const open_mode* chosen = nullptr;
    if (sequence_to_name(mode_text, mode))
        for (const open_mode& m : OPEN_MODES)
            if (std::strcmp(mode_text, m.text) == 0) {
                chosen = &m;
                break;
            }
    if (!chosen) fatal_runtime_error("invalid open mode");

    int32_t fn = 3;
    while (fn < FILE_TABLE_SIZE && file_table[fn].mode != 0) ++fn;
    if (fn == FILE_TABLE_SIZE) fatal_runtime_error("can't open -- too many open files");

    char name_text[MAX_OPEN_NAME + 1];
    bool whole_name = sequence_to_name(name_text, name);
    if (whole_name && compare_ignoring_case(name_text, "con") == 0) {
        if (on_windows) ensure_console();
        con_opened = 1;
    }
    if (!whole_name) return -1;  // a name with a 0 byte in it names no file
    FILE* f = open_stream(name_text, chosen->stream);
    if (!f) return -1;
    file_table[fn] = {f, chosen->bits, std::strchr(chosen->text, 'b') == nullptr};
    return fn;
}

void close_file(object x) {
    forget_cached_files();
    file_slot& slot = file_table[validate_file_number(x)];
    if (slot.mode == 0) return;
    close_stream(slot.stream);  // the process's own streams stay open (close(0..2))
    slot.mode = 0;
}

// ---- reading ------------------------------------------------------------------------

int32_t read_stream_char(FILE* stream, bool text_mode) {
    int c = getc_unlocked(stream);
    if (c == '\r' && text_mode) {
        int next = getc_unlocked(stream);
        if (next == '\n') return '\n';
        if (next != EOF) ungetc(next, stream);
    }
    return c == EOF ? -1 : c;
}

object read_file_line(object x) {
    const cached_file& in = input_file(x);
    FILE* f = in.stream;
    if (reads_from_keyboard(f)) {
        std::string line;
        for (;;) {
            int32_t c = console_next_char();
            if (c == -1) break;
            line += static_cast<char>(c);
            if (c == '\n') {
                screen_column = 1;  // the echoed line end put the console at column 1
                break;
            }
        }
        if (line.empty()) return -1;
        return sequence_from_bytes(line.data(), line.size());
    }
    // No sequence can hold more elements than the value region has words.
    static std::string line;
    if (!read_stream_line(f, in.text_mode, line, host_heap_capacity() / sizeof(object))) return -1;
    return sequence_from_bytes(line.data(), line.size());
}

namespace {

// A line is read in pieces of this size; most lines take one.
constexpr size_t LINE_PIECE_BYTES = 256;

// Appends the next piece of a line from f to out: up to and including a
// newline, or as much as the piece holds. False when nothing was left to read.
// The text may hold 0 bytes, so its length comes from where fgets put the
// newline or its terminator, found against a piece filled with newlines first:
// the data holds a newline only as its last byte, right before the terminator.
bool append_line_piece(FILE* f, std::string& out) {
    char piece[LINE_PIECE_BYTES];
    std::memset(piece, '\n', sizeof piece);
    if (std::fgets(piece, sizeof piece, f) == nullptr) return false;
    const char* newline = static_cast<const char*>(std::memchr(piece, '\n', sizeof piece));
    size_t n;
    if (newline == nullptr)
        n = sizeof piece - 1;  // a full piece without a newline
    else if (newline + 1 < piece + sizeof piece && newline[1] == '\0')
        n = static_cast<size_t>(newline - piece) + 1;  // the line's own newline
    else
        n = static_cast<size_t>(newline - piece) - 1;  // a filled newline after the terminator
    out.append(piece, n);
    return true;
}

}  // namespace

bool read_stream_line(FILE* f, bool text_mode, std::string& out, size_t max_bytes) {
    out.clear();
    while (append_line_piece(f, out)) {
        if (out.size() > max_bytes) [[unlikely]] fatal_out_of_memory();
        if (out.back() == '\n') break;
    }
    if (out.empty()) return false;
    const size_t n = out.size();
    if (text_mode && n >= 2 && out[n - 1] == '\n' && out[n - 2] == '\r') {
        out[n - 2] = '\n';
        out.pop_back();
    }
    return true;
}

int32_t read_file_char(object x) {
    const cached_file& in = input_file(x);
    if (reads_from_keyboard(in.stream)) return console_next_char();
    return read_stream_char(in.stream, in.text_mode);
}

// ---- positions, flushing and locks ---------------------------------------------------

object file_position(object x) {
    const file_slot& slot = file_table[validate_file_number(x)];
    if (slot.mode == 0) fatal_runtime_error("file must be open for where()");
    if (slot.mode & MODE_APPEND) std::fflush(slot.stream);
    off_t pos = ftello(slot.stream);
    if (pos == -1) fatal_runtime_error("where() failed on this file");
    return make_int_or_double(pos);
}

object seek_file(object args) {
    const object* a = machine_arguments(args, 2, "seek()");
    const file_slot& slot = file_table[validate_file_number(a[1])];
    if (slot.mode == 0) fatal_runtime_error("file must be open for seek()");
    object p = a[2];
    if (is_sequence(p)) fatal_runtime_error("seek: an integer was expected, not a sequence");
    // Positions are 64-bit: a double holds a position beyond 4 GB exactly.
    int64_t pos = is_integer(p) ? p : double_to_int64(double_value(p));
    int r = pos == -1 ? fseeko(slot.stream, 0, SEEK_END)
                      : fseeko(slot.stream, static_cast<off_t>(pos), SEEK_SET);
    return r;  // 0 on success, as the stream library gives it
}

object flush_file(object x) {
    std::fflush(stream_for_writing(x));
    return 1;
}

object lock_file_range(object args) {
    const object* a = machine_arguments(args, 3, "lock_file()");
    FILE* f = stream_for_file(a[1], MODE_READ | MODE_WRITE);
    uint64_t first, last;
    if (!lock_range(a[3], "3rd argument to lock_file must be a sequence of length 0 or 2", &first, &last))
        return 0;
    // The lock is exclusive where the file allows it: a file open only for
    // reading can hold only a shared lock.
    bool writable = file_table[validate_file_number(a[1])].mode & MODE_WRITE;
    return set_lock(f, writable ? F_WRLCK : F_RDLCK, first, last) ? 1 : 0;
}

object unlock_file_range(object args) {
    const object* a = machine_arguments(args, 2, "unlock_file()");
    FILE* f = stream_for_file(a[1], MODE_READ | MODE_WRITE);
    uint64_t first, last;
    if (lock_range(a[2], "2nd argument to unlock_file must be a sequence of length 0 or 2", &first, &last))
        set_lock(f, F_UNLCK, first, last);
    return 1;
}

// ---- directories -------------------------------------------------------------------

object list_directory(object name) {
    if (is_sequence(name) && sequence_length(name) > MAX_DIR_NAME)
        fatal_runtime_error("name for dir() is too long");
    char text[MAX_DIR_NAME + 1];
    if (!sequence_to_name(text, name)) return -1;

    // Trailing '\', blanks and tabs go (never the first character), "*." becomes
    // "*"; a name that would then end in ':' (a drive) stays as it was.
    size_t len = std::strlen(text), kept = len;
    while (kept > 1 && (text[kept - 1] == '\\' || text[kept - 1] == ' ' || text[kept - 1] == '\t'))
        --kept;
    if (kept >= 2 && text[kept - 2] == '*' && text[kept - 1] == '.') --kept;
    if (kept > 0 && text[kept - 1] != ':') text[kept] = '\0';

    std::vector<dir_entry> found;
    if (!read_listing(host_path(short_file_name ? short_file_name(text) : text), &found)) return -1;
    sequence_block* result = alloc_sequence(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) elements(result)[i + 1] = make_dir_entry(found[i]);
    return make_sequence_word(result);
}

object current_directory() {
    char* dir = getcwd(nullptr, 0);
    if (!dir) fatal_runtime_error("current directory not available");
    object text = sequence_from_text(dir);
    std::free(dir);
    return text;
}

object change_directory(object name) {
    std::string text(text_length(name) + 1, '\0');
    if (!sequence_to_name(text.data(), name)) return 0;
    return chdir(host_path(text.c_str()).c_str()) == 0 ? 1 : 0;
}

// ---- texts ----------------------------------------------------------------------------

size_t sequence_to_c_string(char* dest, object x) {
    if (!is_sequence(x)) {
        dest[0] = element_byte(x);
        dest[1] = '\0';
        return 1;
    }
    sequence_block* s = as_sequence(x);
    const object* e = elements(s);
    for (int32_t i = 1; i <= s->length; ++i) dest[i - 1] = element_byte(e[i]);
    dest[s->length] = '\0';
    return static_cast<size_t>(s->length);
}

bool sequence_to_name(char* dest, object x) {
    size_t n = sequence_to_c_string(dest, x);
    return std::memchr(dest, '\0', n) == nullptr;
}

int compare_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

const char* file_name_tail(const char* text) {
    const char* tail = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == '/') tail = p + 1;
    return tail;
}

int32_t read_pause_char() {
    if (file_table[0].mode & MODE_READ) return read_file_char(0);
    ensure_console();
    return stdin_is_console ? console_next_char() : read_stream_char(stdin, true);
}

void write_diagnostic(int32_t file_no, const char* text, size_t n) {
    FILE* stream = file_no == 1 ? stdout : file_no == 2 ? stderr : stream_for_writing(file_no);
    route_output(stream, text, n);
}
