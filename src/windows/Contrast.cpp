// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {
// One sRGB channel, 0 to 255, in linear light.
double linear(int channel) {
    // The sRGB curve is linear below 0.04045 and a 2.4 power above it, so 0 maps to 0 and 255 maps
    // to 1.
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

double Contrast::luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double Contrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool Contrast::isLight(const QColor& background) {
    // A tie counts as light, so black text is chosen.
    return ratio(Qt::black, background) >= ratio(Qt::white, background);
}

QColor Contrast::lightenedToRead(const QColor& text, const QColor& background) {
    const QColor rgb = text.toRgb();
    // White reads on every dark background (at least 4.58 : 1), so the last step always does.
    for (int step = 0; step <= 255; ++step) {
        // Moves each channel step/255 of the way to 255, rounded. Step 0 keeps `c`, so text that
        // already reads comes back unchanged; step 255 gives exactly 255.
        const auto mix = [step](int c) { return c + ((255 - c) * step + 127) / 255; };
        const QColor candidate(mix(rgb.red()), mix(rgb.green()), mix(rgb.blue()));
        if (ratio(candidate, background) >= kMinimumContrast)
            return candidate;
    }
    return QColor(Qt::white);
}

QColor Contrast::darkenedToRead(const QColor& text, const QColor& background) {
    const QColor rgb = text.toRgb();
    // Black reads on every light background (at least 4.58 : 1), so the last step always does.
    for (int step = 0; step <= 255; ++step) {
        // Moves each channel step/255 of the way to 0, rounded; step 255 gives exactly 0.
        const auto mix = [step](int c) { return c - (c * step + 127) / 255; };
        const QColor candidate(mix(rgb.red()), mix(rgb.green()), mix(rgb.blue()));
        if (ratio(candidate, background) >= kMinimumContrast)
            return candidate;
    }
    return QColor(Qt::black);
}

QColor Contrast::plainText(const QColor& background, const QColor& themeText) {
    // On a light background `themeText` is ignored.
    return isLight(background) ? QColor(0, 0, 0) : lightenedToRead(themeText, background);
}

QColor Contrast::warningText(const QColor& background) {
    const QColor red(255, 0, 0);
    return isLight(background) ? darkenedToRead(red, background) : lightenedToRead(red, background);
}
