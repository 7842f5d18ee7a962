// Which disk a scan reports at which position, by the port mapping mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Port mapping modes, the values of FIXPORT.
enum { kAutoMap = 0, kUserMap = 1, kScanAll = 2 };

// portIds: the port IDs of the disks found, in ascending order. userList: the user's port IDs per
// position (0 = automatic). Returns, per list entry, an index into portIds or -1 for an empty
// position; entries = the positions the scan fills (count, or every disk for kScanAll).
std::vector<int> assignPositions(const std::vector<int64_t>& portIds, int mode, const std::vector<int64_t>& userList,
                                 int count);

// The registry store file: $ZENTROVA_REGISTRY, else /etc/zentrova/registry.ini.
std::string registryFile();
// Reads userdef_port_list of [SOFTWARE\Zentrova] from the registry store ("sz:1,2,0,..."). A
// missing or unreadable value gives eight zeros.
std::vector<int64_t> readUserPortList(const std::string& file);

}  // namespace sim
