// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/NodeChildren.h"

// Only an element can keep stored text, and only when its value is non-empty.
bool hasStoredText(pugi::xml_node node) {
    return node.type() == pugi::node_element && *node.value() != '\0';
}

qsizetype childCount(pugi::xml_node node) {
    // The stored text counts as position 0. An element with stored text and two child nodes gives
    // 1 + 2 = 3.
    qsizetype count = hasStoredText(node) ? 1 : 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        ++count;
    return count;
}

pugi::xml_node childAt(pugi::xml_node node, qsizetype position) {
    // Stored text holds position 0 without being a node, so the positions of real nodes shift by
    // one. Position 2 then walks to the second node.
    if (hasStoredText(node)) {
        if (position == 0)
            return {};
        --position;
    }
    pugi::xml_node child = node.first_child();
    for (; child && position > 0; --position)
        child = child.next_sibling();
    // Running out of siblings before the position reaches 0 gives null, not the last child.
    return position == 0 ? child : pugi::xml_node();
}

bool hasChildren(pugi::xml_node node) {
    return hasStoredText(node) || node.first_child();
}

QString textInside(pugi::xml_node element) {
    if (hasStoredText(element))
        return QString::fromUtf8(element.value());
    const pugi::xml_node first = element.first_child();
    // Without stored text, the first child node's value is used, such as a comment's or CDATA's.
    // An element gives empty.
    if (!first || first.type() == pugi::node_element)
        return {};
    return QString::fromUtf8(first.value());
}
