// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxLayout.h"

#include "gpx/NodeChildren.h"

#include <cstring>

namespace {

// Only element nodes match, compared by local name, so both "gpx:wpt" and "wpt" match "wpt".
bool isElementNamed(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(GpxLayout::localName(node), name) == 0;
}

// The first child element of `parent` with this local name.
pugi::xml_node childElementNamed(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (isElementNamed(c, name))
            return c;
    return {};
}

} // namespace

GpxLayout::GpxLayout(pugi::xml_node root) {
    if (!root)
        return;
    // Text that opens the root stands before its first node and counts as a header child.
    const qsizetype lead = hasStoredText(root) ? 1 : 0;
    // Positions count from lead, so with leading stored text and children name, time, wpt, the wpt
    // stands at position 3 and headerLength is 3.
    qsizetype position = lead;
    pugi::xml_node c = root.first_child();
    while (c && !isElementNamed(c, "wpt")) {
        c = c.next_sibling();
        ++position;
    }
    // Without any wpt element the loop runs past the last child, so every child is header and
    // m_firstCache is null.
    m_headerLength = position;
    m_firstCache = c;

    pugi::xml_node metadata;
    position = lead;
    // A second walk over the header only; the first name, time and metadata are kept, and any
    // later duplicate fails every test, including the rte/trk one.
    for (c = root.first_child(); c && position < m_headerLength; c = c.next_sibling(), ++position) {
        if (!m_nameNode && isElementNamed(c, "name"))
            m_nameNode = c;
        else if (!m_timeNode && isElementNamed(c, "time"))
            m_timeNode = c;
        else if (!metadata && isElementNamed(c, "metadata"))
            metadata = c;
        else if (isElementNamed(c, "rte") || isElementNamed(c, "trk"))
            m_headerHoldsData = true;
    }
    // Direct header children win; metadata is searched only for whichever of name and time is
    // still missing.
    if (metadata && !m_nameNode)
        m_nameNode = childElementNamed(metadata, "name");
    if (metadata && !m_timeNode)
        m_timeNode = childElementNamed(metadata, "time");
}

pugi::xml_node GpxLayout::nextCache(pugi::xml_node cache) {
    // Comments, instructions and text are skipped, so any element, not only wpt, counts as the
    // next cache.
    for (pugi::xml_node c = cache.next_sibling(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return {};
}

qsizetype GpxLayout::cacheCount() const {
    qsizetype count = 0;
    for (pugi::xml_node c = m_firstCache; c; c = nextCache(c))
        ++count;
    return count;
}

QString GpxLayout::queryName() const {
    return m_nameNode ? textInside(m_nameNode) : QString();
}

QString GpxLayout::timeText() const {
    return m_timeNode ? textInside(m_timeNode) : QString();
}

QString GpxLayout::labelOf(pugi::xml_node cache) {
    const pugi::xml_node name = childElementNamed(cache, "name");
    return textInside(name ? name : childAt(cache, 1));
}

const char* GpxLayout::localName(pugi::xml_node node) {
    const char* name = node.name();
    // strrchr finds the last colon, so the local name is whatever follows it; a name without a
    // colon is returned whole.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
