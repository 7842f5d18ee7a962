// Which controller a scan reports at which position, and the station settings the library reads
// from the registry store (the user's port list, the sanitize action).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace znvme {

// Port mapping modes, the values of FIXPORT.
enum { AutoMap = 0, UserMap = 1, ScanAll = 2 };

// portIds: the found controllers' port IDs in scan order. userList: the port ID the user tied to
// each position (0: automatic). Returns per position an index into portIds, or -1 for an empty
// one. positions: the positions the scan fills (count; every controller, at most 26, for ScanAll).
// A named port goes to its position; the others fill the automatic positions in scan order.
std::vector<int> MapPositions(const std::vector<uint64_t>& portIds, int mode, const std::vector<uint64_t>& userList,
                              int count);

// A string value of [SOFTWARE\Zentrova] in the registry store ($ZENTROVA_REGISTRY, else
// /etc/zentrova/registry.ini), without its "sz:" type; empty when absent or unreadable.
std::string RegistryText(const std::string& name);

// userdef_port_list: eight port IDs (0: automatic); eight zeros when it is absent or not of the
// port-mapping dialog's form.
std::vector<uint64_t> UserPortList(const std::string& text);

}  // namespace znvme
