// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "gpx/ScanFact.h"
#include "gpx/project.h"

#include <QDateTime>
#include <QString>

// Scans a project folder into a record whose name and path are set: looks for NAME.gpx and
// NAME.prc, loads the GPX document and reads the Pocket Query name, date and cache count.
// Each fact goes to the sink as soon as it is known. A failing step (memory running out
// included) throws Failure; the facts already yielded and the record's fields already set
// stay. `now` is the date shown when the document's time cannot be read.
void scanProject(project& record, const FactSink& sink,
                 const QDateTime& now = QDateTime::currentDateTime(),
                 FileCalls& calls = FileCalls::system());

// The words of a scan of `folderPath` that memory ran out for; a caller that must say them
// when even the Failure could not be made makes them before the scan.
QString scanOutOfMemoryText(const QString& folderPath);
