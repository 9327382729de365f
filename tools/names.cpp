/*
 * Turns the library's catalogue into number-and-name lists that are looked up by key, and status
 * numbers into their constants' names. The lists are built on the first request and kept, so later
 * requests just search them.
 */
#include "names.h"

#include <map>
#include <string>
#include <vector>

#include "catalogue.h"

namespace tessary::cli {

std::span<const NamedValue> NameListOf(std::string_view Key) {
    static const std::map<std::string, std::vector<NamedValue>, std::less<>> lists = [] {
        std::map<std::string, std::vector<NamedValue>, std::less<>> out;
        for (const NameList& list : Library().nameLists) {
            std::vector<NamedValue>& named = out[list.key];
            // The pointer borrows the catalogue's own string, so the catalogue must outlive these
            // lists unchanged.
            for (const NameEntry& n : list.names) named.push_back({n.value, n.name.c_str()});
        }
        return out;
    }();
    const auto found = lists.find(Key);
    if (found == lists.end()) return {};
    // The span views a vector in the static map, so it stays valid after the return.
    return found->second;
}

const char* StatusName(int32_t Status) {
    static constexpr const char* kNames[] = {
        "VX_STATUS_OK",           "VX_STATUS_INVALID_PARAMETER", "VX_STATUS_OUT_OF_MEMORY",
        "VX_STATUS_NULL_REFERENCE", "VX_STATUS_NOT_SINGLE_CHANNEL", "VX_STATUS_UNSUPPORTED_CHANNELS",
    };
    if (Status < 0 || Status >= static_cast<int32_t>(std::size(kNames))) return "unknown status";
    return kNames[Status];
}

}  // namespace tessary::cli
