// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

// Writes one cache element as the text it takes in a part file: the element with all its
// attributes and descendants, without indentation or line breaks.
//
// A part's root carries no namespace declarations, but a Pocket Query's caches use prefixes
// (groundspeak:) declared on the source's root. Written bare, such a cache is not valid
// namespaced XML and GPX readers reject the whole part. So the namespace declarations of
// the source root are repeated on each cache element that does not declare them itself,
// which keeps every name of the cache in the namespace it had in the source.
//
// On request the caches' descriptions (the short_description and long_description elements of
// a cache's cache element, whatever their prefix) are written emptied, or those in HTML as
// plain text; the source document itself is never changed.
class CacheSerializer {
public:
    // What is done to the descriptions; both off writes every cache as it is.
    struct Options {
        // Descriptions in HTML (html="True") as plain text, marked html="False".
        bool removeHtml = false;
        // Every description empty, with its attributes; takes precedence over removeHtml.
        bool removeDescriptions = false;
    };

    // The descriptions one serialize() call changed, for the run's log.
    struct Changes {
        // Descriptions whose HTML was replaced by plain text.
        int htmlRemoved = 0;
        // Descriptions written empty.
        int emptied = 0;

        Changes& operator+=(const Changes& other) {
            htmlRemoved += other.htmlRemoved;
            emptied += other.emptied;
            return *this;
        }
    };

    // Writes every cache as it stands.
    explicit CacheSerializer(pugi::xml_node sourceRoot);
    // Writes the caches' descriptions as `options` asks.
    CacheSerializer(pugi::xml_node sourceRoot, Options options);

    // The cache's text as UTF-8, replacing the content of `out` (whose buffer is reused);
    // any other node (a comment between caches) is written as it is.
    Changes serialize(pugi::xml_node cache, std::string& out) const;

private:
    // Whether `description` is to be changed by the options.
    bool changes(pugi::xml_node description) const;
    // The text `description` gets from the options, counted in `changed`; `scratch` holds its
    // old text where that has to be gathered from its children.
    std::string changedText(pugi::xml_node description, std::string& scratch,
                            Changes& changed) const;
    // serialize() through a copy of the cache whose descriptions are changed in it.
    Changes serializeCopy(pugi::xml_node cache, std::string& out) const;
    // Writes `node` as it is, with the source root's declarations added.
    void print(pugi::xml_node node, std::string& out) const;

    Options m_options;
    // Name ("xmlns" or "xmlns:prefix") and value of each declaration on the source root.
    std::vector<std::pair<std::string, std::string>> m_declarations;
};
