#pragma once

// The four layouts that the metric pages are built from. Each takes the rows of one
// place of the page's table and the page's own texts; borders are the usual 5 pixels.

#include "qtr_gui/panels/metric_form.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>

namespace qtr {

// A static text of the page: window id, text (translated) and name.
struct PageText {
    int id;
    char const* text;
    char const* name;
};

// Makes a static text of the page.
wxWindow* make_text(wxWindow* parent, PageText const& text, long style = 0);

// The patch deviation layout: the labelled value column, then a class-level group with
// the CSD and CPS columns and a landscape-level group with the LSD and LPS columns.
struct DeviationGroups {
    PageText class_group;
    PageText landscape_group;
    PageText headers[4];
};
void build_deviation_groups(CMetricForm& form, wxWindow* parent, wxSizer* sizer, int place,
                            DeviationGroups const& layout);

// The isolation grid: a header row, the rows of `above` (a labelled value box or a row
// label in column 0, then one box per column), a line, then the rows of `beside`, with
// `parameter` (a sizer, or null) in the last column spanning them.
struct IsolationGrid {
    int columns;
    PageText headers[6];
};
wxGridBagSizer* build_isolation_grid(CMetricForm& form, wxWindow* parent, int above, int beside,
                                     IsolationGrid const& layout, wxSizer* parameter);

// A row-label column beside the six statistic columns, inside a group box; `blank`
// heads the label column when its text is not null.
struct StatisticColumns {
    PageText group;
    PageText blank;
    PageText headers[6];
};
wxSizer* build_statistic_columns(CMetricForm& form, wxWindow* parent, int place,
                                 StatisticColumns const& layout);

// The single boxes of `place` one below the other, in a group box (an empty caption for
// an untitled one) or, when `group` is null, in a plain column.
wxSizer* build_single_column(CMetricForm& form, wxWindow* parent, int place, PageText const* group);

// A parameter row: its sentence and its "..." button side by side, in a group box
// without caption when `boxed`.
struct ParameterRowTexts {
    PageText sentence;
    long sentence_style;
    int button_id;
    char const* button_name;
};
wxSizer* build_parameter_row(wxWindow* parent, ParameterRowTexts const& texts, bool boxed,
                             wxStaticText*& sentence, wxButton*& button);

// The headers of the six statistic columns with their usual names.
#define QTR_STATISTIC_HEADERS(mn, am, md, ra, sd, cv)                                              \
    {                                                                                              \
        {mn, "Mean\n(MN)", "IDC_STATIC_MEAN"}, {am, "Area-Weighted\nMean (AM)", "IDC_STATIC_AMN"}, \
            {md, "Median\n(MD)", "IDC_STATIC_MD"}, {ra, "Range\n(RA)", "IDC_STATIC_RA"},           \
            {sd, "Standard\nDeviation (SD)", "IDC_STATIC_SD"}, {                                   \
            cv, "Coefficient of\nVariation (CV)", "IDC_STATIC_CV"                                  \
        }                                                                                          \
    }

// The layouts that a class page and its landscape twin share.
void build_core_area_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column);
void build_contrast_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column);

// The class and landscape "Area - Edge" layout: two untitled groups, the second with the
// edge-share row, the statistic grid and the note.
void build_area_edge_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column,
                             wxStaticText*& sentence, wxButton*& button);

// The class and landscape "Aggregation" layout: the isolation grid with the search-radius
// row, the connectance row with the threshold row, then "Subdivision" and the page's
// second group. The two pages differ only in the captions.
struct AggregationRows {
    wxStaticText*& radius;
    wxButton*& radius_button;
    wxStaticText*& threshold;
    wxButton*& threshold_button;
};
void build_aggregation_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column,
                               char const* grid_caption, char const* second_caption,
                               AggregationRows const& rows);

} // namespace qtr
