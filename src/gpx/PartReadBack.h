// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

// Before a source is deleted, every part of the run is read back from its file: what the
// disk returns must be the bytes written, a well-formed document, and hold the caches the
// source gave it, by name and in order. A part that a full disk, a faulty card or another
// program spoiled then keeps the source.
class PartReadBack {
public:
    // What one part was given, as the split wrote it.
    struct Written {
        // The part's file name in the folder.
        QString name;
        // The caches (elements) written to it, additional waypoints included.
        std::int64_t caches = 0;
        // Of those, the additional waypoints.
        std::int64_t waypoints = 0;
        // Of those, the waypoints without their cache in the query.
        std::int64_t waypointsAlone = 0;
        // The CRC-32 of the part's bytes, when the split was asked to take it.
        std::uint32_t checksum = 0;
        // A hash of its caches' labels, in order.
        std::size_t labelsHash = 0;
    };

    // A part's expectation, built as the split fills it.
    class Expectation {
    public:
        // `checksum`: whether the part's bytes are summed as they are written, for a part
        // that will be read back.
        explicit Expectation(bool checksum = true) : m_summing(checksum) {}
        // Bytes of the part, in order, as they go to its file.
        void addBytes(std::string_view bytes);
        // A cache (or what travels with one) placed into the part.
        void add(pugi::xml_node cache);
        // An additional waypoint placed into the part; `alone` when its cache is in no part.
        void addWaypoint(pugi::xml_node waypoint, bool alone);
        // The part as written under `name`, `bytes` its last bytes.
        Written close(const QString& name, std::string_view bytes);

    private:
        bool m_summing;
        std::uint32_t m_checksum = 0;
        std::int64_t m_caches = 0;
        std::int64_t m_waypoints = 0;
        std::int64_t m_waypointsAlone = 0;
        std::size_t m_labelsHash = 0;
    };

    // The CRC-32 `running` continued over `bytes`: the same for a file's bytes however they
    // are cut into pieces.
    static std::uint32_t checksum(std::uint32_t running, std::string_view bytes);

    // The hash folded over the labels of the element caches, one label at a time.
    static std::size_t foldLabel(std::size_t hash, pugi::xml_node cache);

    // Whether the file of `part`, open as `fd` with the status `status`, holds what was
    // written, read a piece at a time, so that a part of any size is never held whole: the
    // verdict as checkBytes() gives it. Nothing when the file cannot be judged so (it does
    // not read as the parts are written, or its read failed): it is then read whole. Throws
    // std::bad_alloc when there is no memory to parse it.
    static std::optional<QString> checkStreamed(const Written& part, int fd,
                                                const struct stat& status, FileCalls& calls);

    // Whether `bytes`, read back from `part`'s file, hold what was written: empty when they
    // do, otherwise why not, in words that complete "PART does not hold what was written: ".
    // Throws std::bad_alloc when there is no memory to parse them.
    static QString checkBytes(const Written& part, QByteArray& bytes);
};
