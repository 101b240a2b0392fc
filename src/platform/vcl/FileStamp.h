// A file's version on the disk, to tell whether another program changed it.
#pragma once

#include <string>

// Its device and inode, size and time of last change (in nanoseconds). Two
// stamps of one path taken apart differ when another program wrote the file,
// or put another file there, in between.
struct TFileStamp {
    bool Exists = false;
    unsigned long long Device = 0, Inode = 0;
    long long Size = 0, ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of what stands at the path now (Exists false when nothing does).
TFileStamp FileStampOf(const std::string& path);
