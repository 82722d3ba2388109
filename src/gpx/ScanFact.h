// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// One fact of a folder scan, as the settings window shows it.
struct ScanFact {
    // Which fact, in the order the scan yields them.
    enum class Kind { Location, GpxFile, PrcFile, QueryName, FileDate, CacheCount };

    Kind kind = Kind::Location;
    // The text shown for the fact.
    QString text;
    // Shown in red: a file that was not found.
    bool red = false;
    // Why a file counts as not found when something else than a regular file stands under its
    // name ("12345.gpx is not a regular file (a FIFO)."), for a tooltip; empty otherwise.
    QString reason;
};

// The caption the settings window puts beside a fact ("Location:", "GPX File:", ...).
QString captionOf(ScanFact::Kind kind);

// Receives each fact as soon as the scan has it.
using FactSink = std::function<void(const ScanFact&)>;
