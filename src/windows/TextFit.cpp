// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/TextFit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

namespace {

// The factor never grows past this: a font three times the one the tables were drawn for is
// no desktop's.
constexpr double kLargest = 4.0;
// The factor's step: fine enough that a window grows by a pixel or two at a time.
constexpr double kStep = 1.0 / 128;

int edge(int table, double factor) {
    return int(std::lround(table * factor));
}

} // namespace

QRect TextFit::scaled(const QRect& table, double factor) {
    const int left = edge(table.left(), factor);
    const int top = edge(table.top(), factor);
    return QRect(left, top, edge(table.left() + table.width(), factor) - left,
                 edge(table.top() + table.height(), factor) - top);
}

QSize TextFit::scaled(const QSize& table, double factor) {
    return QSize(edge(table.width(), factor), edge(table.height(), factor));
}

bool TextFit::fits(const QWidget* control, const QSize& size) {
    const QFontMetrics metrics = control->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const QString text = label->text();
        if (text.isEmpty())
            return true;
        const QMargins margins = label->contentsMargins();
        const int width = size.width() - margins.left() - margins.right();
        const int height = size.height() - margins.top() - margins.bottom();
        // A caption with a buddy shows its access letter underlined, not its "&".
        const int mnemonic = label->buddy() ? int(Qt::TextShowMnemonic) : 0;
        if (label->wordWrap()) {
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                     int(label->alignment()) | Qt::TextWordWrap | mnemonic, text);
            return needed.width() <= width && needed.height() <= height;
        }
        return metrics.size(mnemonic, text).width() <= width && metrics.height() <= height;
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        if (box->text().isEmpty())
            return true;
        // The style's own measure: indicator, spacing and the text.
        const QSize needed = box->sizeHint();
        return needed.width() <= size.width() && needed.height() <= size.height();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty())
            return true;
        // The style's width for the text with its margins. Its height holds padding that the
        // tables' 20-pixel buttons never had; the text and the frame must fit.
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return button->sizeHint().width() <= size.width() &&
               metrics.height() + 2 * frame <= size.height();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        return metrics.horizontalAdvance(field->text()) + 2 * frame + 4 <= size.width() &&
               metrics.height() + 2 * frame <= size.height();
    }
    return true;
}

double TextFit::factor(const std::vector<Placement>& controls) {
    const auto allFit = [&controls](double factor) {
        for (const Placement& p : controls)
            if (!fits(p.control, scaled(p.table, factor).size()))
                return false;
        return true;
    };
    for (double factor = 1.0; factor < kLargest; factor += kStep)
        if (allFit(factor))
            return factor;
    return kLargest;
}
