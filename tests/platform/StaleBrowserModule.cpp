// A browser module of another build of the program: it speaks another
// revision of the interface, so the program must refuse it before any call.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int vostrane_browser_revision() { return -1; }
extern "C" __attribute__((visibility("default"))) void* vostrane_browser_make_view(void*, const void*) {
    std::abort();   // never called
}
