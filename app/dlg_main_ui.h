// The main window's layout: the fixed widget tree with the object names the rest of the station
// addresses, the built-in style sheet, the geometry rules applied on every resize, and the
// edition-dependent icon and theme.
#pragma once

#include <QString>

#include "config/dialog_style.h"

class QMainWindow;
class QWidget;

namespace MainUi {

// Builds the whole widget tree into the window: every object name, text, geometry, icon and table
// setting. The window itself becomes "MainForm".
void Build(QMainWindow* window);

// The window's built-in style sheet, rules in their fixed order.
QString StyleSheet();

// Once the window's style sheet is set: captions drawn for the designed font that the font in use
// would clip ("OEM Identify Information", "RDT Status :") take the width that font needs, within
// their bar; their neighbours keep their far edge.
void FitTextWidths(QWidget* window);

// Places the widgets for a window of w by h pixels. barcodePort is the port whose serial number
// is awaited (0 to 7), or -1; the barcode field is only moved while one is awaited.
void Relayout(QWidget* window, int w, int h, int barcodePort);

// ---- the rules themselves, as plain arithmetic (a fraction is dropped) ----
// Width of the work-order label for a window w wide with the given number of tabs.
int WorkOrderLabelWidth(int w, int tabs);
// Top of the barcode field over the awaited port's row: the row's top inside the port-panel area
// (the area split into eight equal rows) plus 5, then centred on the port's option note.
int BarcodeFieldY(int panelAreaHeight, int port, int optionNoteHeight);
// Height of the eight port rows: the port-panel widget down to the notice strip under them.
int PortRowsHeight(QWidget* window);

}  // namespace MainUi

// Lite edition only: replaces the window's style sheet by Resource/Style_White.qss (read in the
// locale's encoding). In this build the built-in style stays. A lite theme that cannot be read
// leaves the built-in one, with a log line and the station notice LiteThemeNotice.
constexpr const char* LiteThemeNotice = "theme.lite";
void LoadUI_QSS(QWidget* window);
// The lite theme's text, or an empty text when the file cannot be read.
QString ReadLiteTheme();
