// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iterator>

class QWidget;

// The settings window as laid out at the font it was drawn for: every control with its place,
// text and attributes, the order Tab takes, the captions of the facts and the access letters.
namespace SettingsLayout {

enum class Kind { StaticText, EditField, CheckBox, PushButton, Separator };

enum Flag : unsigned {
    Bold = 1u << 0,
    AlignRight = 1u << 1,
    Disabled = 1u << 2,
    Checked = 1u << 3,
    DefaultButton = 1u << 4,
    Wrap = 1u << 5,
    // A fact of the project: a name, shortened with "…" at its end when it is wider than its
    // label.
    Fact = 1u << 6,
    // A fact that is shortened at its middle instead: a path or a file name, whose end tells
    // as much as its start.
    ElideMiddle = 1u << 7,
    // A fact that is never shortened: a number or a date cut short would be a wrong one.
    Whole = 1u << 8,
};

struct ControlRow {
    const char* name;
    Kind kind;
    const char* text;
    int left, top, width, height;
    unsigned flags;
    const char* helpTag;
};

// The controls in creation order, with everything they show before a project is opened.
inline constexpr ControlRow kControls[] = {
    {"StaticText9", Kind::StaticText, "GPX File:", 86, 92, 67, 20, AlignRight, nullptr},
    {"txtGPXFile", Kind::StaticText, "", 164, 92, 125, 20, Fact | ElideMiddle, nullptr},
    {"StaticText11", Kind::StaticText, "PRC File:", 276, 92, 67, 20, AlignRight, nullptr},
    {"txtPRCFile", Kind::StaticText, "", 355, 92, 183, 20, Fact | ElideMiddle, nullptr},
    {"btnProcess", Kind::PushButton, "Process...", 438, 617, 101, 20, Disabled | DefaultButton,
     nullptr},
    {"fldMaxFileSIzeKB", Kind::EditField, "250", 495, 228, 45, 22, Disabled | AlignRight,
     "Enter here the maximum file size in KB."},
    {"StaticText1", Kind::StaticText, "Maximum File Size in KB (min 50):", 266, 228, 216, 20, 0,
     nullptr},
    {"boxRenameGPX", Kind::CheckBox, "Name Split Files after Pocket Query Name", 22, 262, 321, 20,
     Disabled | Checked, nullptr},
    {"boxSplitGPX", Kind::CheckBox, "Split GPX File into Parts", 22, 229, 215, 20,
     Disabled | Checked, nullptr},
    {"boxRenamePRC", Kind::CheckBox, "Rename PRC File to Pocket Query Name", 23, 460, 321, 20,
     Disabled | Checked, nullptr},
    {"boxRemoveHTML", Kind::CheckBox, "Remove HTML-Tags in Cache Descriptions", 23, 324, 321, 20,
     Disabled, nullptr},
    {"boxCreateZIP", Kind::CheckBox, "Create ZIP Archive", 22, 572, 321, 20, Disabled, nullptr},
    {"StaticText2", Kind::StaticText, "GPX File Options", 22, 198, 131, 20, Bold, nullptr},
    {"StaticText3", Kind::StaticText, "PRC File Options:", 23, 429, 131, 20, Bold, nullptr},
    {"boxRemoveCacheDescriptions", Kind::CheckBox, "Remove Cache Descriptions", 23, 354, 321, 20,
     Disabled, nullptr},
    {"boxIncludeWaypoints", Kind::CheckBox, "Include Additional Waypoints", 23, 384, 321, 20,
     Disabled, nullptr},
    {"StaticText4", Kind::StaticText, "Output Options:", 23, 508, 122, 20, Bold, nullptr},
    {"Separator1", Kind::Separator, "", 22, 494, 518, 9, 0, nullptr},
    {"Separator2", Kind::Separator, "", 23, 416, 518, 9, 0, nullptr},
    {"Separator3", Kind::Separator, "", 22, 188, 518, 9, 0, nullptr},
    {"Separator4", Kind::Separator, "", 22, 596, 518, 9, 0, nullptr},
    {"StaticText5", Kind::StaticText,
     "Drag a folder containing the unzipped "
     "geocaching web site"
     " files from a Pocket Query onto this window.",
     20, 14, 522, 34, Bold | Wrap, nullptr},
    {"StaticText7", Kind::StaticText, "Pocket Query Name:", 210, 156, 133, 20, AlignRight, nullptr},
    {"txtQueryName", Kind::StaticText, "", 355, 156, 182, 20, Fact, nullptr},
    {"StaticText13", Kind::StaticText, "Number of Caches:", 20, 156, 133, 20, AlignRight, nullptr},
    {"txtCacheNumber", Kind::StaticText, "", 164, 156, 37, 20, Fact | Whole, nullptr},
    {"StaticText15", Kind::StaticText, "GPX File Date:", 51, 124, 101, 20, AlignRight, nullptr},
    {"txtDate", Kind::StaticText, "", 165, 124, 375, 20, Fact | Whole, nullptr},
    {"StaticText16", Kind::StaticText, "Location:", 20, 60, 133, 20, AlignRight, nullptr},
    {"txtProjectPath", Kind::StaticText, "", 164, 60, 373, 20, Fact | ElideMiddle, nullptr},
    {"boxDeleteSourceGPX", Kind::CheckBox, "Delete Source GPX File", 22, 293, 321, 20,
     Disabled | Checked, nullptr},
    {"boxSaveLog", Kind::CheckBox, "Save Processing Log as Text File", 22, 540, 321, 20,
     Disabled | Checked, nullptr},
    {"btnCancel", Kind::PushButton, "Cancel", 312, 617, 101, 20, 0, nullptr},
};
static_assert(std::size(kControls) == 33);

// Where the buttons' band begins: just below the lowest rule, under which only the buttons
// stand. Where the window must scroll, everything above it scrolls and the band stays.
constexpr int buttonBandTop() {
    int top = 0;
    for (const ControlRow& row : kControls)
        if (row.kind == Kind::Separator && row.top + row.height > top)
            top = row.top + row.height;
    return top;
}

// The controls that take the keyboard focus, in the order Tab reaches them: top to bottom
// as the window shows them, left to right on a row.
inline constexpr const char* kTabOrder[] = {
    "boxSplitGPX",         "fldMaxFileSIzeKB", "boxRenameGPX",
    "boxDeleteSourceGPX",  "boxRemoveHTML",    "boxRemoveCacheDescriptions",
    "boxIncludeWaypoints", "boxRenamePRC",     "boxSaveLog",
    "boxCreateZIP",        "btnCancel",        "btnProcess",
};

// Each fact of the project and the caption beside it: a screen reader says them together.
struct FactCaption {
    const char* fact;
    const char* caption;
};

inline constexpr FactCaption kFactCaptions[] = {
    {"txtProjectPath", "StaticText16"}, {"txtGPXFile", "StaticText9"},
    {"txtPRCFile", "StaticText11"},     {"txtDate", "StaticText15"},
    {"txtQueryName", "StaticText7"},    {"txtCacheNumber", "StaticText13"},
};

// The access letters (Alt + letter) of the options and buttons, and of the caption that
// stands for the size field: each once in the window, none of the menu bar's (F, E).
struct AccessLetter {
    const char* name;
    char letter;
};

inline constexpr AccessLetter kAccessLetters[] = {
    {"boxSplitGPX", 'S'},         {"StaticText1", 'M'},   {"boxRenameGPX", 'N'},
    {"boxDeleteSourceGPX", 'D'},  {"boxRemoveHTML", 'H'}, {"boxRemoveCacheDescriptions", 'R'},
    {"boxIncludeWaypoints", 'W'}, {"boxRenamePRC", 'Q'},  {"boxSaveLog", 'L'},
    {"boxCreateZIP", 'Z'},        {"btnCancel", 'C'},     {"btnProcess", 'P'},
};

// Creates one control under `parent` with all the attributes of its row.
QWidget* createControl(const ControlRow& row, QWidget* parent);

} // namespace SettingsLayout
