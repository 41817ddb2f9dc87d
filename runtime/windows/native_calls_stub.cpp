// Until the native-call layer is built: no library can be loaded and nothing
// can be defined, so each operation gives the value of its failure. Replaced
// as a whole by the native-call layer.
#include "runtime/windows/native_calls.h"

object open_dll_win32(object) { return 0; }
object define_c_routine_win32(object) { return -1; }
object make_call_back_win32(object) { return 0; }
object define_c_var_win32(object) { return -1; }
