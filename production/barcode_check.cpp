#include "production/barcode_check.h"

#include <QRandomGenerator>
#include <memory>

#include "config/config_layout.h"
#include "production/middle_project.h"

namespace {

bool IsEui64(const QString& text)
{
    if (text.size() != 16)
        return false;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

}  // namespace

QString BarcodeRefusal(const PRODUCTIONCONFIG& config, const QString& barcode)
{
    const BarcodeParts parts = BarcodeMask_Parser(ConfigText(config.barcode_mask), barcode);
    if (parts.serial.isEmpty())
        return QStringLiteral("no serial number under the mask");
    // Without an EUI-64 in the barcode and without an OUI no EUI-64 is made: nothing to judge.
    if (parts.eui64.isEmpty() && ConfigText(config.ieee).isEmpty())
        return QString();

    // The identity the run would build from this barcode, by the same rules; random parts are
    // hexadecimal by construction, so any seed will do.
    auto record = std::make_unique<PRODUCTIONCONFIG>();
    auto disk = std::make_unique<DISKINFO>();
    QRandomGenerator rng(1);
    PlanProductionInfo(*record, config, *disk, barcode, rng);
    const QString eui = ConfigText(record->gen_eui64);
    if (!IsEui64(eui))
        return QStringLiteral("EUI-64 %1 is not 16 hexadecimal digits").arg(eui);
    return QString();
}

int BarcodeOwner(const QString& mask, const QString& barcode, const std::array<QString, MaxPorts>& taken)
{
    const QString serial = BarcodeMask_Parser(mask, barcode).serial;
    if (serial.isEmpty())
        return -1;
    for (int port = 0; port < MaxPorts; ++port)
        if (!taken[size_t(port)].isEmpty() && BarcodeMask_Parser(mask, taken[size_t(port)]).serial == serial)
            return port;
    return -1;
}
