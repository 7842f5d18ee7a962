// Whether a barcode may give a disk its identity: the scanner's field and the outside
// controller's Port keys go through the same rules before a run may start.
#pragma once

#include <QString>
#include <array>

#include "device/middle_struct.h"
#include "util/program_info.h"

// Why a barcode cannot give a disk its identity under the configuration, or empty when it can:
// no serial number under the mask, or an EUI-64 (the barcode's own, or the one built from the
// configured OUI) that is not 16 hexadecimal digits.
QString BarcodeRefusal(const PRODUCTIONCONFIG& config, const QString& barcode);

// The lowest port whose barcode in `taken` (by port, empty for none) gives the same serial number
// under the mask as `barcode`, or -1. Two such disks would receive one serial number.
int BarcodeOwner(const QString& mask, const QString& barcode, const std::array<QString, MaxPorts>& taken);
