// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/OptionRules.h"

#include "text/Val.h"

OptionRules::States OptionRules::evaluate(const Inputs& in) {
    States out;
    // A .gpx file whose document could not be read offers nothing: no split and no rename of
    // the .prc file after a Pocket Query name that was never read.
    const bool gpx = in.gpxFound && in.gpxUsable;
    bool run = false;

    if (gpx) {
        out.splitEnabled = true;
        const bool split = in.splitChecked;
        out.sizeEnabled = split;
        out.renameGpxEnabled = split;
        // They change only what goes into the parts.
        out.removeHtmlEnabled = split;
        out.removeDescriptionsEnabled = split;
        // Placed into the parts, so only with the split, and only when there are some.
        out.includeWaypointsEnabled = split && in.waypointsFound;
        out.deleteSourceEnabled = split;
        run = split;
    } else {
        // Without a .gpx file the delete box keeps its state: nothing can run without a
        // document anyway. An unreadable .gpx file disables it, so that no window that was
        // reused after a failed scan still offers to delete that file.
        out.deleteSourceEnabled = in.gpxFound ? false : in.deleteSourceEnabled;
    }

    if (!in.prcFound) {
        out.renamePrcEnabled = false;
    } else if (in.renamePrcChecked && gpx) {
        out.renamePrcEnabled = true;
        run = true;
    } else {
        // Left alone, so that a user who cleared the box can check it again.
        out.renamePrcEnabled = in.renamePrcEnabled;
    }

    if (!sizeAccepted(in.sizeText))
        run = false;

    out.processEnabled = run;
    out.saveLogEnabled = run;
    out.createZipEnabled = run;
    // Only a project just opened hands the focus to the field. A check box toggled by the
    // user keeps it, also when the toggle enables the field: the field would take the focus
    // with its text selected, and the next Space, meant for the box, would replace the size.
    out.focusSize = out.sizeEnabled && in.projectOpened;
    return out;
}

bool OptionRules::sizeAccepted(const QString& sizeText) {
    return Val(sizeText) >= kMinimumSizeKB;
}

ProcessOptions OptionRules::optionsFor(const Inputs& in, const States& states, const Marks& marks) {
    ProcessOptions options;
    options.maxFileSizeKB = ProcessOptions::kilobytesFromText(in.sizeText);
    // Without a possible run no option counts, whatever boxes an earlier project left
    // enabled: "Process..." is disabled then, and so is any run.
    if (!states.processEnabled)
        return options;
    options.splitGPX = states.splitEnabled && in.splitChecked;
    options.renameGPX = states.renameGpxEnabled && marks.renameGpx;
    options.deleteSourceGPX = states.deleteSourceEnabled && marks.deleteSource;
    options.renamePRC = states.renamePrcEnabled && in.renamePrcChecked;
    options.saveLog = states.saveLogEnabled && marks.saveLog;
    options.removeHTML = states.removeHtmlEnabled && marks.removeHtml;
    options.removeDescriptions = states.removeDescriptionsEnabled && marks.removeDescriptions;
    options.includeWaypoints = states.includeWaypointsEnabled && marks.includeWaypoints;
    options.createZIP = states.createZipEnabled && marks.createZip;
    return options;
}
