/*
 * Decides which found disk a scan reports at each position under one of three mapping modes. It
 * also reads the user's per-position port list, which the user-mapped mode consumes, from an
 * INI-style store file. readUserPortList turns one key of that file into eight port IDs, with 0
 * meaning automatic, and assignPositions matches them against the ports found.
 */
#include "simulator/port_map.h"

#include <algorithm>
#include <cstdlib>

#include "simulator/json.h"
#include "simulator/sim_text.h"

namespace sim {

// Each result entry is an index into portIds or -1; at most 26 positions are filled and no disk is
// placed twice.
std::vector<int> assignPositions(const std::vector<int64_t>& portIds, int mode, const std::vector<int64_t>& userList,
                                 int count)
{
    if (mode == kScanAll) {
        std::vector<int> all;
        for (size_t i = 0; i < portIds.size() && i < 26; ++i)
            all.push_back(int(i));
        return all;
    }
    // Clamps the requested positions to 0..26, so 30 gives 26 and -3 gives an empty result; every
    // position starts empty.
    count = std::max(0, std::min(26, count));
    std::vector<int> out(size_t(count), -1);
    std::vector<bool> taken(portIds.size(), false);
    if (mode == kUserMap) {
        // Named ports go where the user put them; a named port without a disk stays empty.
        for (int pos = 0; pos < count && pos < int(userList.size()); ++pos) {
            if (userList[size_t(pos)] == 0)
                continue;
            auto it = std::find(portIds.begin(), portIds.end(), userList[size_t(pos)]);
            if (it != portIds.end()) {
                size_t k = size_t(it - portIds.begin());
                // When a port ID appears twice in userList, only its first position gets the disk
                // and the later one stays -1.
                if (!taken[k]) {
                    out[size_t(pos)] = int(k);
                    taken[k] = true;
                }
            }
        }
        // Disks the user did not name fill the automatic positions, in port order.
        for (size_t k = 0; k < portIds.size(); ++k) {
            // A disk named anywhere in userList, even at a position past count, is kept out of
            // automatic filling. Example: ports {5,7,9}, userList {7,0} and count 3 give {1,0,2}.
            if (taken[k] || std::find(userList.begin(), userList.end(), portIds[k]) != userList.end())
                continue;
            for (int pos = 0; pos < count; ++pos) {
                bool automatic = pos >= int(userList.size()) || userList[size_t(pos)] == 0;
                if (automatic && out[size_t(pos)] < 0) {
                    out[size_t(pos)] = int(k);
                    taken[k] = true;
                    break;
                }
            }
        }
        return out;
    }
    // Automatic mode: disks in port order fill the first positions, so two disks with count 4 give
    // {0,1,-1,-1}.
    for (size_t k = 0; k < portIds.size() && int(k) < count; ++k)
        out[k] = int(k);
    return out;
}

std::string registryFile()
{
    const char* env = std::getenv("ZENTROVA_REGISTRY");
    if (env && *env)
        return env;
    return "/etc/zentrova/registry.ini";
}

std::vector<int64_t> readUserPortList(const std::string& file)
{
    std::vector<int64_t> zeros(8, 0);
    std::string text;
    if (!readFile(file, &text))
        return zeros;
    bool inSection = false;
    std::string value;
    bool found = false;
    size_t pos = 0;
    // The <= lets a last line without a newline be read; pos then jumps past the end to stop the
    // loop.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = trim(text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos));
        pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            inSection = line.substr(1, line.size() - 2) == "SOFTWARE\\Zentrova";
            continue;
        }
        if (!inSection)
            continue;
        size_t sep = line.find_first_of("=:");
        if (sep == std::string::npos)
            continue;
        // The key matches case-insensitively after '=' or ':'; a later occurrence replaces an
        // earlier one.
        if (lower(trim(line.substr(0, sep))) == "userdef_port_list") {
            value = trim(line.substr(sep + 1));
            found = true;
        }
    }
    if (!found)
        return zeros;
    if (lower(value).rfind("sz:", 0) == 0)
        value = value.substr(3);
    std::vector<int64_t> list;
    size_t start = 0;
    while (start < value.size()) {
        size_t comma = value.find(',', start);
        std::string item = trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        int64_t v = 0;
        // Empty items, as in "1,,2", are skipped, so later numbers move to earlier positions.
        if (!item.empty() && !parseInt(item, &v))
            return zeros;  // not the dialog's form: treat the whole list as automatic
        if (!item.empty())
            list.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Pads with zeros or truncates, so the result always has eight entries.
    list.resize(8, 0);
    return list;
}

}  // namespace sim
