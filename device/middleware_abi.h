// The device library's binary interface lives in abi/, below every layer; this name stays for the
// simulated library and older includes.
#pragma once

#include "abi/middleware_abi.h"
