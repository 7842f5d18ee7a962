// The record of the disk being inspected and its flash position map live with the report
// writers, which the views build on; this name stays for the window and the tests.
#pragma once

#include "reports/result_data.h"
