// Hand-made records for the views and report tests.
#pragma once

#include <QString>
#include <cstring>
#include <memory>

#include "device/middle_struct.h"
#include "reports/result_data.h"
#include "util/utf16.h"

// Marks physical positions as populated in the ID table (maxCE x c + e) with a Micron B27B ID.
inline void Populate(MIDMPINFO& info, int c, int e, const uint8_t* id = nullptr)
{
    static const uint8_t b27b[6] = {0x2C, 0xC3, 0x08, 0x32, 0xE6, 0x00};
    std::memcpy(&info.nand_devids[6 * (info.maxCE * c + e)], id ? id : b27b, 6);
}

// A finished RDT record of the given geometry, every position of the flash map populated.
inline std::unique_ptr<MIDMPINFO> FinishedRecord(int channels, int ces, int luns = 1)
{
    auto info = std::make_unique<MIDMPINFO>();
    std::memset(info.get(), 0, sizeof(MIDMPINFO));
    info->signature = 0x5A;
    info->flags = 3;
    info->chcnts = uint8_t(channels);
    info->cecnts = uint8_t(ces);
    info->luncnts = uint8_t(luns);
    info->maxCH = uint8_t(channels);
    info->maxCE = uint8_t(ces);
    for (int c = 0; c < channels; ++c)
        for (int e = 0; e < ces; ++e)
            if (info->maxCE * c + e < 64)
                Populate(*info, c, e);
    return info;
}

// Positions of a record with the given names ("CH%d_CE%d" -> name), as loaded names.
inline std::unique_ptr<RESULTDATA> PositionsOf(const MIDMPINFO& info,
                                               std::initializer_list<std::pair<const char*, const char*>> names = {})
{
    auto data = std::make_unique<RESULTDATA>();
    CheckValid_CHCE(*data, info);
    for (const auto& n : names)
        data->PhyName.names.insert(QString::fromLatin1(n.first), QString::fromLatin1(n.second));
    data->PhyName.Loaded = true;
    return data;
}

inline std::unique_ptr<DISKINFO> Disk(int fwBase, const char* fw, const char* model, const char* sn)
{
    auto d = std::make_unique<DISKINFO>();
    std::memset(d.get(), 0, sizeof(DISKINFO));
    d->fw_base = int8_t(fwBase);
    SetUtf16Field(d->PhysicalDrvName, QStringLiteral("sim:nvme0"));
    SetUtf16Field(d->FWVersion, QString::fromLatin1(fw));
    SetUtf16Field(d->ModelName, QString::fromLatin1(model));
    SetUtf16Field(d->DrvSN, QString::fromLatin1(sn));
    return d;
}

inline std::unique_ptr<DEFECTLIST> EmptyList()
{
    auto l = std::make_unique<DEFECTLIST>();
    std::memset(l.get(), 0, sizeof(DEFECTLIST));
    return l;
}
