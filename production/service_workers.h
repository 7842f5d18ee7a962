// The service workers of a run: disk clean (FT3), OEM information, FTK update, and the recovery
// run. Each takes its port's context and ends through Thread_SetResult, like the main worker.
#pragma once

#include "production/port_run.h"

void Thread_DiskCleanProcess(PortRunContext& context);
void Thread_SetOEMInfoProcess(PortRunContext& context);
void Thread_UpdateFTKProcess(PortRunContext& context);
void Thread_ToRecoveryModeProcess(PortRunContext& context);
