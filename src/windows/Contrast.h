// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// How well a text colour reads on a background, by the WCAG measure, and the text colours the
// program picks from it: black on a light background, as the windows were drawn for, and on a
// dark one colours of the theme's own; red for a missing file on either. Every text keeps at
// least kMinimumContrast.
namespace Contrast {

// The contrast that every text keeps against its background (WCAG AA for body text).
inline constexpr double kMinimumContrast = 4.5;

// Relative luminance: 0 for black, 1 for white.
double luminance(const QColor& color);
// The contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ratio(const QColor& a, const QColor& b);
// Black reads on `background` at least as well as white does.
bool isLight(const QColor& background);
// `text` mixed with as little white as it takes to reach kMinimumContrast on a dark
// `background`; `text` itself when it reads already.
QColor lightenedToRead(const QColor& text, const QColor& background);
// `text` mixed with as little black as it takes to reach kMinimumContrast on a light
// `background`; `text` itself when it reads already.
QColor darkenedToRead(const QColor& text, const QColor& background);
// Text the windows draw in black: black on a light background, else the theme's text colour.
QColor plainText(const QColor& background, const QColor& themeText);
// A file that was not found: pure red made just dark enough on a light background, or just
// light enough on a dark one, to read.
QColor warningText(const QColor& background);

} // namespace Contrast
