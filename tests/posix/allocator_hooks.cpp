// The linker sends a driver's calloc and free through these two pointers, which a test can replace
// as it replaces the entries of a DLL's import table.
#include <cstddef>

extern "C" {

void* __real_calloc(size_t count, size_t size);
void __real_free(void* block);

void* (*kdImported_calloc)(size_t, size_t) = __real_calloc;
void (*kdImported_free)(void*) = __real_free;

void* __wrap_calloc(size_t count, size_t size) { return kdImported_calloc(count, size); }
void __wrap_free(void* block) { kdImported_free(block); }
}
