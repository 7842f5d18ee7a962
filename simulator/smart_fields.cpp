/*
 * Gives a bench named write access to each field of the health log record. A table built once from
 * offsetof holds every field's byte offset and width. Lookup is a linear, case-sensitive search of
 * that table by the member's exact spelling. smartFieldSet copies the value at that offset with
 * memcpy, at the field's width and in the host's byte order. Because it writes raw bytes, it does
 * not depend on how the record is aligned or padded.
 */
#include "simulator/smart_fields.h"

#include <cstddef>
#include <cstring>

namespace sim {

namespace {

struct Field {
    const char* name;
    size_t offset;
    int size;  // 1, 2, 4 or 16 (two int64 halves)
};

// The name is taken from the member itself with #n, so a table entry can only name a member the
// record really has, and its offset always matches the layout.
#define F(n, s) {#n, offsetof(NVME_HEALTH_INFO_LOG_QVU, n), s}
const Field kFields[] = {
    F(CriticalWarning, 1), F(Temperature, 2), F(AvailableSpare, 1), F(AvailableSpareThreshold, 1),
    F(PercentageUsed, 1), F(DataUnitRead, 16), F(DataUnitWritten, 16), F(HostReadCommands, 16),
    F(HostWrittenCommands, 16), F(ControllerBusyTime, 16), F(PowerCycle, 16), F(PowerOnHours, 16),
    F(UnsafeShutdowns, 16), F(MediaErrors, 16), F(ErrorInfoLogEntryCount, 16),
    F(WarningCompositeTemperatureTime, 4), F(CriticalCompositeTemperatureTime, 4),
    F(TemperatureSensor1, 2), F(TemperatureSensor2, 2), F(TemperatureSensor3, 2),
    F(TemperatureSensor4, 2), F(TemperatureSensor5, 2), F(TemperatureSensor6, 2),
    F(TemperatureSensor7, 2), F(TemperatureSensor8, 2), F(ThermalManagementT1TransCount, 4),
    F(ThermalManagementT2TransCount, 4), F(ThermalManagementT1TotalTime, 4),
    F(ThermalManagementT2TotalTime, 4), F(defect_cnt, 2), F(slc_spb_cnt, 2), F(slc_total_ec_cnt, 4),
    F(slc_max_ec_cnt, 4), F(slc_min_ec_cnt, 4), F(slc_avg_ec_cnt, 4), F(total_ec_cnt, 4),
    F(max_ec_cnt, 4), F(min_ec_cnt, 4), F(avg_ec_cnt, 4), F(mrd_rr_good_cnt, 4),
    F(ard_rr_good_cnt, 4), F(preset_cnt, 4), F(nvme_reset_cnt, 4), F(low_pwr_cnt, 4), F(wa, 4),
    F(ps3_entry_cnt, 4),
};
#undef F

// The table is small, so a linear scan is enough; a name that differs only in case (for example
// "temperature") finds nothing and returns nullptr.
const Field* lookup(const std::string& name)
{
    for (const Field& f : kFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

}  // namespace

bool smartFieldKnown(const std::string& name)
{
    return lookup(name) != nullptr;
}

bool smartFieldSet(NVME_HEALTH_INFO_LOG_QVU& log, const std::string& name, int64_t value)
{
    const Field* f = lookup(name);
    if (!f)
        return false;
    auto* base = reinterpret_cast<unsigned char*>(&log) + f->offset;
    // Narrower widths keep only the low bits of value: 300 stored in a 1-byte field reads back as
    // 44, and 70000 in a 2-byte field reads back as 4464.
    switch (f->size) {
    case 1: {
        int8_t v = int8_t(value);
        std::memcpy(base, &v, 1);
        break;
    }
    case 2: {
        int16_t v = int16_t(value);
        std::memcpy(base, &v, 2);
        break;
    }
    case 4: {
        int32_t v = int32_t(value);
        std::memcpy(base, &v, 4);
        break;
    }
    default: {
        // For 16-byte counters, value goes into the first eight bytes and the second eight are
        // zeroed. A negative value is therefore not sign-extended across the whole field.
        int64_t halves[2] = {value, 0};
        std::memcpy(base, halves, 16);
        break;
    }
    }
    return true;
}

}  // namespace sim
