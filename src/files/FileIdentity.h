// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <sys/stat.h>

// What tells one state of a file from another: the file (device and inode) and its content as
// far as the system tracks it (size and modification time). Two equal identities are taken
// as the same bytes; a file copied over the old one, or written since, differs.
struct FileIdentity {
    // Whether this identity was taken from a file at all.
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    // Modification time in nanoseconds since the epoch.
    std::int64_t modifiedNs = 0;

    // The identity of a file as fstat/stat describes it.
    static FileIdentity of(const struct stat& st) {
        FileIdentity id;
        id.known = true;
        id.device = std::uint64_t(st.st_dev);
        id.inode = std::uint64_t(st.st_ino);
        id.size = std::int64_t(st.st_size);
        id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        return id;
    }

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
