// Room for texts of tens of megabytes (a script's copy for a run), asked for
// in the system's large pages.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// Reserves room for `size` bytes in `text`. From a few megabytes on, the
// fresh part of the room is asked for in 2 MB pages: fresh memory is given a
// page at a time as it is first touched, and in a virtual machine each 4 KB
// page given costs some microseconds (about 4 ms a megabyte measured, against
// a fifth of a millisecond in 2 MB pages). Only a hint: where the system has
// no large pages the room is the same.
void ReserveLarge(std::string& text, std::size_t size);

// Hands the memory the program has freed back to the system (the allocator
// otherwise keeps freed room of its heap for later use): called when a large
// text has gone, so that a closed script's tens of megabytes do not stay
// with the program for its life.
void GiveBackFreeMemory();

}   // namespace Platform
