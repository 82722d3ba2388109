// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/ProcessOptions.h"

#include <QString>

// Which options of a run may be used, worked out from the files the project holds, the
// user's check marks and the size text. The one rule of the program: the settings window
// reads its controls into Inputs and writes States back, and hands its run the options that
// optionsFor makes of them; the command line asks the same rule of the options it is given.
// Pure, so every rule can be tested on its own.
class OptionRules {
public:
    struct Inputs {
        // NAME.gpx exists in the folder.
        bool gpxFound = false;
        // Its document was loaded and read; false when the scan failed on it.
        bool gpxUsable = false;
        // NAME.prc exists in the folder.
        bool prcFound = false;
        // NAME-wpts.gpx exists in the folder.
        bool waypointsFound = false;
        bool splitChecked = false;
        bool renamePrcChecked = false;
        // Current states of the two boxes that some cases leave as they are.
        bool deleteSourceEnabled = false;
        bool renamePrcEnabled = false;
        // The text of the maximum size field.
        QString sizeText;
        // The rules run because a project has just been opened in the window.
        bool projectOpened = false;
    };

    struct States {
        bool splitEnabled = false;
        bool sizeEnabled = false;
        bool renameGpxEnabled = false;
        bool deleteSourceEnabled = false;
        bool renamePrcEnabled = false;
        bool processEnabled = false;
        bool saveLogEnabled = false;
        bool removeHtmlEnabled = false;
        bool removeDescriptionsEnabled = false;
        bool includeWaypointsEnabled = false;
        bool createZipEnabled = false;
        // The size field is to take the keyboard focus: a project has just been opened and the
        // field is enabled. At any other time the focus stays where the user put it.
        bool focusSize = false;

        bool operator==(const States&) const = default;
    };

    // The check marks of the options that the rules only enable or disable.
    struct Marks {
        bool renameGpx = false;
        bool deleteSource = false;
        bool saveLog = false;
        bool removeHtml = false;
        bool removeDescriptions = false;
        bool includeWaypoints = false;
        bool createZip = false;
    };

    // The smallest part size in kilobytes that a run accepts.
    static constexpr double kMinimumSizeKB = 50;

    static States evaluate(const Inputs& in);

    // Whether the size text is a size a run accepts.
    static bool sizeAccepted(const QString& sizeText);

    // The options of a run from the states the rules gave and the check marks: each option
    // is on only when its box is both enabled and checked, and none while no run is possible.
    static ProcessOptions optionsFor(const Inputs& in, const States& states, const Marks& marks);
};
