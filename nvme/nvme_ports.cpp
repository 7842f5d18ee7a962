/*
 * Decides which scanned controller goes to which list position and reads the station's string
 * settings from an INI-style registry file. MapPositions runs in two passes: ports the user tied
 * to positions are placed first, then the remaining controllers fill the free automatic positions
 * in scan order. RegistryText hands back a raw setting, and UserPortList turns the port-list
 * setting into the fixed eight-entry list that MapPositions takes.
 */
#include "nvme/nvme_ports.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace znvme {

namespace {

// Most positions a mapping returns, whatever count asks for; ScanAll is limited by it too.
constexpr int ListEntries = 26;

std::string Trim(const std::string& s)
{
    // Only blanks, tabs and carriage returns count as padding, so a CR left by a DOS line ending
    // is dropped as well.
    const size_t b = s.find_first_not_of(" \t\r");
    const size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<int> MapPositions(const std::vector<uint64_t>& portIds, int mode, const std::vector<uint64_t>& userList,
                              int count)
{
    // ScanAll ignores count and the user list: position i is controller i, e.g. three controllers
    // give [0,1,2].
    if (mode == ScanAll) {
        std::vector<int> all;
        for (int i = 0; i < int(portIds.size()) && i < ListEntries; ++i)
            all.push_back(i);
        return all;
    }
    std::vector<int> positions(size_t(std::max(0, std::min(ListEntries, count))), -1);
    // Positions past the user list, and every position outside UserMap, count as automatic (0).
    auto named = [&](size_t pos) { return mode == UserMap && pos < userList.size() ? userList[pos] : 0; };
    std::vector<bool> placed(portIds.size(), false);
    for (size_t pos = 0; pos < positions.size(); ++pos) {
        if (named(pos) == 0)
            continue;
        // A named port without a controller leaves its position empty.
        for (size_t k = 0; k < portIds.size(); ++k) {
            if (!placed[k] && portIds[k] == named(pos)) {
                positions[pos] = int(k);
                placed[k] = true;
                break;
            }
        }
    }
    size_t next = 0;
    for (size_t k = 0; k < portIds.size(); ++k) {
        // A controller named for any position, even one beyond count, is kept out of the automatic
        // positions, so it stays unlisted rather than show up somewhere else. Example: ports
        // [A,B,C], list [0,C,0,…], count 4 gives [0,2,1,-1].
        const bool namedElsewhere = mode == UserMap && std::count(userList.begin(), userList.end(), portIds[k]) > 0;
        if (placed[k] || namedElsewhere)
            continue;
        // Skips named positions, even ones left empty, and positions already taken.
        while (next < positions.size() && (named(next) != 0 || positions[next] >= 0))
            ++next;
        if (next == positions.size())
            break;
        positions[next++] = int(k);
    }
    return positions;
}

std::string RegistryText(const std::string& name)
{
    const char* env = std::getenv("ZENTROVA_REGISTRY");
    std::ifstream in(env && *env ? env : "/etc/zentrova/registry.ini");
    std::string line, value;
    bool inKey = false;
    // Keys match whatever their case and the last matching line wins; the section header must
    // match exactly.
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            inKey = line == "[SOFTWARE\\Zentrova]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inKey && eq != std::string::npos && Lower(Trim(line.substr(0, eq))) == Lower(name))
            value = Trim(line.substr(eq + 1));
    }
    // Only "sz:" values count, in any case: "sz:3,5" gives "3,5", and "dw:3" gives empty.
    return Lower(value).rfind("sz:", 0) == 0 ? value.substr(3) : std::string();
}

std::vector<uint64_t> UserPortList(const std::string& text)
{
    std::vector<uint64_t> list;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        item = Trim(item);
        if (item.empty())
            continue;
        char* end = nullptr;
        const unsigned long long id = std::strtoull(item.c_str(), &end, 10);
        // Any bad item throws the whole list away: "3,x" and "-1" both give eight zeros, while "3,
        // 5" gives [3,5,0,0,0,0,0,0].
        if (*end != '\0' || item[0] == '-')
            return std::vector<uint64_t>(8, 0);
        list.push_back(id);
    }
    // Pads with automatic zeros, or cuts after the eighth item.
    list.resize(8, 0);
    return list;
}

}  // namespace znvme
