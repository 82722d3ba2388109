// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Colours the text of a window's controls so that it reads on the background the theme gives
// it: black (or a red that reads) on a light background, the theme's own colours on a dark one.
// Only the active and inactive looks are coloured; a disabled control keeps the style's own look.
namespace ReadableText {

// What a text says by its colour.
enum class Tone { Plain, Warning };

// Colours every text control of `window` now, and again whenever its palette changes.
void keep(QWidget* window);
// Gives one control of a kept window its tone and colours it.
void setTone(QWidget* control, Tone tone);

} // namespace ReadableText
