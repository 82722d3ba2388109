// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileIdentity.h"
#include "files/FolderItem.h"
#include "gpx/GpxLayout.h"
#include "gpx/NodeChildren.h"
#include "gpx/PartFiles.h"

#include <QString>
#include <memory>
#include <pugixml.hpp>

// Everything known about one project folder. Filled once by the folder scan, read by the
// windows and the processing run; shared by the windows that refer to it.
class project {
public:
    // The Pocket Query name as shown in the settings window; empty without a .gpx file.
    QString GCQueryName;
    // The folder's NAME.gpx when it existed at the scan; empty otherwise.
    FolderItem GPXFile;
    // The identity of the .gpx file whose bytes were loaded, taken from the descriptor they
    // were read through; not known when no document was loaded.
    FileIdentity gpxIdentity;
    // The part files that lay in the folder when it was read; a run compares them with what
    // it finds there once it holds the folder.
    PartFiles::Seen partsSeen;
    // The root element of the loaded GPX document; null when none was loaded. Unless
    // wholeDocument, the document holds the header alone and the caches stay in the file,
    // read again by the run.
    pugi::xml_node xcontent;
    // Whether xdoc holds the whole document, caches included: a document the scan could not
    // read a piece at a time (another encoding, for one) is loaded whole.
    bool wholeDocument = false;
    // The number of caches in the document; 0 when none was loaded.
    qsizetype cacheCount = 0;
    // The folder's NAME.prc when it existed at the scan; empty otherwise.
    FolderItem PRCFile;
    // The folder's NAME-wpts.gpx, the query's additional waypoints, when it existed at the
    // scan as a regular file; empty otherwise.
    FolderItem WaypointsFile;
    // The folder's own name (its last path component).
    QString name;
    // The folder's absolute path, ending with the separator.
    QString path;
    // The loaded GPX document; owns the tree xcontent points into.
    std::unique_ptr<pugi::xml_document> xdoc;

    // By the document's GpxLayout: "name", the text inside the header's name element (the
    // folder's name when there is none or it is empty); "time", the text inside its time
    // element (empty without one); "numberOfCaches", the number of caches. Any other key:
    // empty. Throws Failure, with a message naming the file, when no document is loaded.
    QString getXMLChild(const QString& key) const;

    // Whether the .gpx file was found and its document loaded, so GPX options may be offered.
    bool hasUsableDocument() const { return !GPXFile.isEmpty() && bool(xcontent); }
};

using ProjectPtr = std::shared_ptr<project>;
