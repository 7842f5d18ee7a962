// Automatic report writers called by the production tab. Neither fails towards its caller.
#pragma once

class MainWindow;

// The production report of the disk in slot iIndex (0 to 7), or of the run when iIndex is 255.
void AutoSave_MP_Report(MainWindow& w, int iIndex);
// The RDT result report of the disk in slot iIndex (0 to 7), written after a scan.
void AutoSave_RDT_Result(MainWindow& w, int iIndex);
