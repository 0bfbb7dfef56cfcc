#include "qtr_gui/panels/pages.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ClassShapeBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeAreaEdgeBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeShapeBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeCoreAreaBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeContrastBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeAggregationBASE, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_LandscapeDiversityBASE, wxPanel);
