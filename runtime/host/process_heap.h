// The process's own heap entries. The process replaces the C library's
// allocation entries (malloc, free and the rest) for every library it loads:
// the heap library does, and so does a sanitizer's run-time. A library's own
// calls of malloc and free reach the replacements, so memory that a library
// routine allocates (strdup, say) belongs to them; a program that looks one of
// these entries up in a library must get the replacement too, or it would give
// that memory to a heap that never made it.
#pragma once

// The process's definition of the allocation entry `name`, or nullptr when
// name is not one of them or the process defines none.
void* process_heap_entry(const char* name);
