#include "qtr_gui/panels/pages.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_CellConnectednessBASE, wxPanel);
