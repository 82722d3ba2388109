// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/OptionRules.h"

#include "platform/Val.h"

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
    // A check box toggled by the user keeps the focus: handing it to the field with its text
    // selected would let the next Space, meant for the box, replace the size.
    out.focusSize = out.sizeEnabled && (in.projectOpened || !in.sizeWasEnabled);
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
    return options;
}
