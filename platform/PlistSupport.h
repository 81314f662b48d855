// Internal helpers of the platform layer's property lists: XML and binary parsing with messages that name the source (and
// line where known).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <plist/plist.h>

namespace sfplist {

/// Frees a property-list tree; an empty pointer does nothing.
struct PlistFree {
    void operator()(void* node) const {
        if (node) plist_free(node);
    }
};
/// An owned property-list tree; empty when there is none.
using PlistPtr = std::unique_ptr<void, PlistFree>;

/// Parses XML property-list text. Empty result with "<name>: not a valid XML property list" in `error` when the
/// text is not one; when a simple scan of the markup finds the first syntax problem, the message reads
/// "<name>:<line>: not a valid XML property list (<problem>)".
PlistPtr parseXML(const std::string& xml, const std::string& name, std::string& error);

/// Parses a binary property list. Empty result with "<name>: not a valid binary property list" in `error` when the
/// data is not one, or when the tree it describes would nest deeper than an XML list may, hold an entry inside
/// itself, or hold more values than the data has bytes (the reason in parentheses); libplist sees none of those.
PlistPtr parseBinary(const std::string& data, const std::string& name, std::string& error);

/// The XML text of a property-list tree ("" for an empty tree), without a document-type line.
std::string toXML(const void* node);

/// How a node is described in messages: "a string", "a number", "a boolean", "a list", "a dictionary", ...
std::string describe(const void* node);

/// The text of a string node in `out`; false (and `out` untouched) for an absent or non-string node.
bool stringValue(const void* node, std::string& out);

/// Whether a dictionary key anywhere in the tree under `root` holds a NUL character: a binary property list can
/// carry one, and libplist stops the process when such a key is read. False for an absent tree.
bool anyKeyHoldsNul(const void* root);

/// Calls `visit` with each key and value of dictionary `dict`, in the list's order, until it answers false; false
/// when `dict` is absent or not a dictionary, when the walk cannot start, or when `visit` stopped it.
bool forEachEntry(const void* dict, const std::function<bool(const std::string& key, void* value)>& visit);

/// The line (counted from 1) of the first problem a scan of the XML markup finds (mismatched or unclosed tags,
/// stray text, unknown entities or elements), with the problem in `problem`; 0 when the scan finds none.
std::size_t firstMarkupProblem(const std::string& xml, std::string& problem);

}  // namespace sfplist
