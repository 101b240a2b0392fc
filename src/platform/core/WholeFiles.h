// Whole files read and written through the system-call table (Syscalls.h), for
// the Qt-free libraries below the platform layer (the syntax files): a test can
// make any step fail and see what the program shows then. Each call answers
// the step that failed and its errno; the caller words the message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Platform {

// The steps of a whole-file read (opening, reading) and of a whole-file write
// (making the new file, putting the bytes in it, putting it in the old one's
// place).
enum class FileStep { Open, Read, Create, Write, Replace };

struct FileFailure {
    int error = 0;   // 0: the whole file was read or written
    FileStep step = FileStep::Open;
};

// Writes all the bytes to the descriptor from where it stands (a write cut
// short goes on; one that writes nothing is a full disk): 0, or the errno of
// the write that failed.
int WriteAll(int fd, std::string_view bytes);

// The whole file into bytes. A folder is refused (EISDIR, as a read of it
// fails); bytes is left as it was on a failure.
FileFailure ReadWholeFile(const std::string& path, std::string& bytes);

// Writes the bytes to a new file in `folder` and names it by the mkostemp
// `pattern` (a path in that folder ending in "XXXXXX") only once they are all
// in it, and when `durable` on the disk: while it is written the file has no
// name (O_TMPFILE), so that a writer killed half-way leaves nothing behind.
// Where the file system has no unnamed files, or the system cannot name one
// (no /proc), the file is named by the pattern from the start. `prepare` gets
// the new file's descriptor before the bytes go in (to set its rights). On
// success `name` is the new file's name; a failure (Create: no new file could
// be made; Write: its bytes could not be written, flushed or named) leaves
// nothing of it.
FileFailure WriteNewFile(const std::string& folder, const std::string& pattern, std::string_view bytes, bool durable,
                         const std::function<void(int fd)>& prepare, std::string& name);

// The process's file mode creation mask, read from /proc/self/status without
// changing it: setting it to learn it (umask) would leave every file another
// thread makes meanwhile with the passing value. Where the system does not
// say it, 077: a new file is then private rather than open to others.
unsigned FileCreationMask();

// Writes the bytes to a new file beside path, flushes it to the disk and
// renames it over path: a failure at any step leaves the old file as it was
// and removes the new one.
FileFailure WriteWholeFileAtomic(const std::string& path, const std::string& bytes);

}   // namespace Platform
