/*
 * Turns the rows of a page's box table into nested sizers, texts and check boxes. The general
 * builders ask the form for the first box of each row at a place and reach the rest of the row by
 * adding a column offset, so a row's boxes must be adjacent in the table and in column order. The
 * build_..._metrics functions combine these builders into whole pages, using fixed place numbers
 * that the page's table has to follow. Windows belong to the parent passed in, while a returned
 * sizer belongs to nobody until the caller adds it to another one.
 */
#include "qtr_gui/panels/metric_layouts.h"

#include <wx/intl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace qtr {

namespace {

// The static box sizer takes charge of the box it is given, so callers need to keep only the
// sizer.
wxStaticBoxSizer* group_sizer(wxWindow* parent, PageText const& group, int orient) {
    auto* box = new wxStaticBox(parent, group.id, wxGetTranslation(group.text));
    return new wxStaticBoxSizer(box, orient);
}

// Gives the number of adjacent boxes that build_single_column takes for a row, judged by its first
// box: a Value box starts five, an MN box starts six, and any other stands alone. A new kind of
// row with several boxes needs a case here, or only its first box is made.
std::size_t column_count(MetricBox const& first) {
    return first.column == BoxColumn::Value ? 5 : first.column == BoxColumn::MN ? 6 : 1;
}

} // namespace

// The style is a wxStaticText style, which aligns the lines inside the control; its position in
// the layout comes from the flags given to the sizer.
wxWindow* make_text(wxWindow* parent, PageText const& text, long style) {
    return new wxStaticText(parent, text.id, wxGetTranslation(text.text), wxDefaultPosition,
                            wxDefaultSize, style, text.name);
}

// Each row needs five adjacent boxes: the value box at offset 0, then two for the class group and
// two for the landscape group. The boxes are made one column at a time, so the rows line up only
// because every column walks the same list of rows.
void build_deviation_groups(CMetricForm& form, wxWindow* parent, wxSizer* sizer, int place,
                            DeviationGroups const& layout) {
    auto const rows = form.rows_at(place);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxALL, 5);

    auto* values = new wxBoxSizer(wxVERTICAL);
    // This column has no header text, so it is aligned at the bottom, where the last rows of all
    // the columns meet, and not at the top.
    row->Add(values, 0, wxALIGN_BOTTOM | wxALL, 5);
    for (std::size_t first : rows)
        values->Add(form.make_Box(parent, first), 0, wxALL, 5);

    for (int level = 0; level < 2; ++level) {
        auto* group = group_sizer(parent, level == 0 ? layout.class_group : layout.landscape_group,
                                  wxHORIZONTAL);
        row->Add(group, 0, wxALIGN_BOTTOM | wxALL, 5);
        for (int k = 0; k < 2; ++k) {
            // Offset 0 is the value box, so the groups cover offsets 1 to 4. For level 1 and k 0
            // this gives 1 + 2 + 0 = 3, the first landscape box, whose text is headers[2].
            int const column = 1 + 2 * level + k;
            auto* boxes = new wxBoxSizer(wxVERTICAL);
            group->Add(boxes, 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT | wxTOP, 5);
            boxes->Add(make_text(parent, layout.headers[column - 1]), 0,
                       wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
            for (std::size_t first : rows)
                boxes->Add(form.make_Box(parent, first + column), 0,
                           wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        }
    }
}

// Uses grid column 0 for row labels, the next layout.columns for boxes and one more for the
// parameter sizer. The boxes are made row by row here, unlike in the other grids, and all
// positions come from one running row counter.
wxGridBagSizer* build_isolation_grid(CMetricForm& form, wxWindow* parent, int above, int beside,
                                     IsolationGrid const& layout, wxSizer* parameter) {
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetEmptyCellSize(wxSize(10, 20));
    // With six statistic columns, column 0 holds the labels, 1 to 6 the boxes, and 7 the
    // parameter.
    int const last = layout.columns + 1;
    // Spacers fill the two header cells that have no text, here and in the last column.
    grid->Add(7, 8, wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER | wxALL, 5);
    for (int k = 0; k < layout.columns; ++k)
        grid->Add(make_text(parent, layout.headers[k], wxALIGN_CENTRE), wxGBPosition(0, k + 1),
                  wxDefaultSpan, wxALIGN_CENTER | wxALL, 5);
    grid->Add(7, 8, wxGBPosition(0, last), wxDefaultSpan, wxALIGN_CENTER | wxALL, 5);

    // Captured by reference below, so the second call of add_rows goes on where the first one and
    // the line left off. Row 0 is the header.
    int grid_row = 1;
    auto add_rows = [&](int place) {
        for (std::size_t first : form.rows_at(place)) {
            MetricBox const& head = *form.m_Table[first];
            std::size_t box = first;
            // A Value row puts its own labelled box in column 0 and so uses one box more than
            // layout.columns, seven for six columns. Any other row gets a text there, and its
            // first box goes to column 1.
            if (head.column == BoxColumn::Value) {
                grid->Add(form.make_Box(parent, box++), wxGBPosition(grid_row, 0), wxDefaultSpan,
                          wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
            } else {
                grid->Add(make_text(parent, {head.label_id, head.label, head.label_name}),
                          wxGBPosition(grid_row, 0), wxDefaultSpan,
                          wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
            }
            for (int k = 0; k < layout.columns; ++k)
                grid->Add(form.make_Box(parent, box++), wxGBPosition(grid_row, k + 1),
                          wxDefaultSpan, wxALIGN_CENTER | wxALL, 5);
            ++grid_row;
        }
    };
    add_rows(above);
    auto* line = new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                  wxLI_HORIZONTAL, "wxID_STATIC");
    // Spans column 0 to column last, which is last + 1 cells, or 8 for six statistic columns.
    grid->Add(line, wxGBPosition(grid_row, 0), wxGBSpan(1, last + 1), wxEXPAND | wxALL, 5);
    ++grid_row;
    int const first_beside = grid_row;
    add_rows(beside);
    // The span is the number of rows just added: with three rows above, the line is in row 4,
    // first_beside is 5, and two more rows leave grid_row at 7, a span of 2. Without such rows the
    // span would be 0, which a grid bag sizer does not accept, so nothing is placed.
    if (parameter && grid_row > first_beside)
        grid->Add(parameter, wxGBPosition(first_beside, last), wxGBSpan(grid_row - first_beside, 1),
                  wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    return grid;
}

// Expects six adjacent boxes in each row, the first being the one that carries the row label.
// Labels and boxes sit in separate vertical sizers, so all of them must go through the rows in the
// same order to stay level.
wxSizer* build_statistic_columns(CMetricForm& form, wxWindow* parent, int place,
                                 StatisticColumns const& layout) {
    auto const rows = form.rows_at(place);
    auto* group = group_sizer(parent, layout.group, wxHORIZONTAL);

    auto* labels = new wxBoxSizer(wxVERTICAL);
    group->Add(labels, 0, wxALIGN_BOTTOM | wxALL, 5);
    // Tests the pointer and not the text, so a "\n" still makes a control, one that takes up
    // header height above the labels.
    if (layout.blank.text)
        labels->Add(make_text(parent, layout.blank), 0, wxALIGN_RIGHT | wxALL, 5);
    for (std::size_t first : rows) {
        MetricBox const& head = *form.m_Table[first];
        labels->Add(make_text(parent, {head.label_id, head.label, head.label_name}, wxALIGN_RIGHT),
                    0, wxALIGN_RIGHT | wxALL, 5);
    }
    // The column number is also the box's offset from the start of its row, so headers[k] must
    // describe the box at first + k.
    for (int k = 0; k < 6; ++k) {
        auto* boxes = new wxBoxSizer(wxVERTICAL);
        group->Add(boxes, 0, wxALIGN_BOTTOM | wxALL, 5);
        boxes->Add(make_text(parent, layout.headers[k], wxALIGN_CENTRE), 0,
                   wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        for (std::size_t first : rows)
            boxes->Add(form.make_Box(parent, first + k), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    return group;
}

// Boxes of a row with several columns also go one below the other, in table order: a five-box row
// starting at entry 10 adds entries 10 to 14. A place without rows gives an empty sizer, or an
// empty group box.
wxSizer* build_single_column(CMetricForm& form, wxWindow* parent, int place,
                             PageText const* group) {
    wxSizer* column = group ? group_sizer(parent, *group, wxVERTICAL)
                            : static_cast<wxSizer*>(new wxBoxSizer(wxVERTICAL));
    for (std::size_t first : form.rows_at(place))
        for (std::size_t k = 0; k < column_count(*form.m_Table[first]); ++k)
            column->Add(form.make_Box(parent, first + k), 0, wxALL, 5);
    return column;
}

// Hands the two new controls back through the reference arguments, so that a page can change the
// sentence or reach the button later. The pointers do not own the controls; the parent window
// does.
wxSizer* build_parameter_row(wxWindow* parent, ParameterRowTexts const& texts, bool boxed,
                             wxStaticText*& sentence, wxButton*& button) {
    wxSizer* row =
        boxed ? new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, wxString()), wxHORIZONTAL)
              : static_cast<wxSizer*>(new wxBoxSizer(wxHORIZONTAL));
    // The downcast holds because make_text creates nothing but wxStaticText.
    sentence = static_cast<wxStaticText*>(make_text(parent, texts.sentence, texts.sentence_style));
    row->Add(sentence, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    button = new wxButton(parent, texts.button_id, wxGetTranslation("..."), wxDefaultPosition,
                          wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, texts.button_name);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return row;
}

// Reads place 0 as single boxes and place 1 as six-column statistic rows.
void build_core_area_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column) {
    static PageText const untitled{wxID_ANY, "", ""};
    auto* singles = new wxBoxSizer(wxHORIZONTAL);
    column->Add(singles, 0, wxALL, 5);
    singles->Add(build_single_column(form, parent, 0, &untitled), 0, wxALL, 5);

    // The null text leaves out the blank header cell, so the label column is held level with the
    // boxes by its bottom alignment alone.
    static StatisticColumns const grid{
        {wxID_ANY, "Distribution statistics", ""},
        {wxID_ANY, nullptr, ""},
        QTR_STATISTIC_HEADERS(10200, 10201, 10202, 10203, 10204, 10205)};
    column->Add(build_statistic_columns(form, parent, 1, grid), 0, wxALL, 5);

    auto* note = new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, wxGetTranslation("NOTE:")),
                                      wxHORIZONTAL);
    column->Add(note, 0, wxALL, 5);
    note->Add(make_text(parent, {10252,
                                 "Core Area Index Area-Weighted Mean (CAI_AM) is the same as Total "
                                 "Core Area Index (TCAI) as reported in Quiltra2.0.",
                                 " IDC_STATIC_NOTE"}),
              0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Reads places 0 and 1 as plain columns without a group box, and place 2 as statistic rows.
void build_contrast_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column) {
    auto* stack = new wxBoxSizer(wxVERTICAL);
    column->Add(stack, 0, wxALL, 5);
    auto* singles = new wxBoxSizer(wxVERTICAL);
    stack->Add(singles, 0, wxALL, 5);
    auto* cwed = new wxBoxSizer(wxHORIZONTAL);
    singles->Add(cwed, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    cwed->Add(build_single_column(form, parent, 0, nullptr), 0, wxALIGN_CENTER_VERTICAL);
    singles->Add(build_single_column(form, parent, 1, nullptr), 0, wxALL, 0);

    static StatisticColumns const grid{
        {wxID_ANY, "Distribution statistics", ""},
        {10001, "\n", "ID_STATICTEXT"},
        {{10324, "Mean\n(MN)", "IDC_STATIC_MEAN"},
         {10325, "Area-Weighted\nMean (AM)", "IDC_STATIC_AM"},
         {10326, "Median\n(MD)", "IDC_STATIC_MD"},
         {10327, "Range\n(RA)", "IDC_STATIC_RA"},
         {10328, "Standard\nDeviation (SD)", "IDC_STATIC_SD"},
         {10329, "Coefficient of\nVariation (CV)", "IDC_STATIC_CV"}}};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    stack->Add(row, 0, wxALL, 5);
    row->Add(build_statistic_columns(form, parent, 2, grid), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Reads places 0 and 1 as the left and right groups and place 2 as statistic rows. The sentence
// and button pointers are set by build_parameter_row on the way.
void build_area_edge_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column,
                             wxStaticText*& sentence, wxButton*& button) {
    static PageText const untitled{wxID_ANY, "", ""};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    row->Add(build_single_column(form, parent, 0, &untitled), 0, wxALL, 5);
    row->Add(4, 4, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0, wxALIGN_CENTER_VERTICAL);
    // Kept in a variable because the parameter row is appended to this same group, under its
    // boxes.
    wxSizer* edges = build_single_column(form, parent, 1, &untitled);
    right->Add(edges, 0, wxEXPAND | wxALL, 5);
    edges->Add(build_parameter_row(
                   parent,
                   {{wxID_STATIC, "Do not count any background / boundary interface as edge.",
                     "wxID_STATIC"},
                    0,
                    10255,
                    "ID_BTN_BK_BG_EDGE_CHANGE"},
                   false, sentence, button),
               0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    static StatisticColumns const grid{
        {wxID_ANY, "Distribution Statistics", ""},
        {wxID_STATIC, "\n", "wxID_STATIC"},
        QTR_STATISTIC_HEADERS(10111, 10117, 10120, 10124, 10127, 10130)};
    column->Add(build_statistic_columns(form, parent, 2, grid), 0, wxALL, 5);

    auto* note = new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, wxGetTranslation("NOTE")),
                                      wxHORIZONTAL);
    column->Add(note, 0, wxALL, 5);
    note->Add(make_text(parent, {10133,
                                 "Radius of Gyration Area-Weighted Mean (GYRATE_AM) is "
                                 "equivalent to Correlation Length (CL) as used in the "
                                 "literature.",
                                 " IDC_STATIC_NOTE"}),
              1, wxEXPAND | wxALL, 5);
}

// Reads places 0 and 1 as the isolation rows above and beside the parameter, 2 as the connectance
// boxes, and 3 and 4 as the two lower groups. The members of rows are references, so the page's
// own pointers are filled in even though the struct is const.
void build_aggregation_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column,
                               char const* grid_caption, char const* second_caption,
                               AggregationRows const& rows) {
    auto* isolation = new wxStaticBoxSizer(
        new wxStaticBox(parent, 10261, wxGetTranslation(grid_caption)), wxVERTICAL);
    column->Add(isolation, 0, wxALL, 5);

    // Made before the grid, which needs the finished sizer to place it beside the rows of place 1.
    wxSizer* radius =
        build_parameter_row(parent,
                            {{10259, "Search radius is unknown.", "ID_LBL_SEARCH_RADIUS"},
                             wxALIGN_RIGHT,
                             10255,
                             "ID_BTN_SEARCH_RADIUS_CHANGE"},
                            true, rows.radius, rows.radius_button);
    static IsolationGrid const grid{
        6, QTR_STATISTIC_HEADERS(10274, 10275, 10276, 10277, 10278, 10279)};
    isolation->Add(build_isolation_grid(form, parent, 0, 1, grid, radius), 0, wxALIGN_RIGHT | wxALL,
                   5);
    isolation->Add(new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                    wxLI_HORIZONTAL, "wxID_STATIC"),
                   0, wxEXPAND | wxALL, 5);

    auto* connectance = new wxBoxSizer(wxHORIZONTAL);
    isolation->Add(connectance, 0, wxALL, 5);
    connectance->Add(build_single_column(form, parent, 2, nullptr), 0, wxALIGN_CENTER_VERTICAL);
    connectance->Add(4, 4, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    connectance->Add(build_parameter_row(parent,
                                         {{10352, "Threshold distance is unknown.", "IDC_STATIC"},
                                          wxALIGN_LEFT,
                                          10256,
                                          "ID_BTN_THRESHOLD_CHANGE"},
                                         false, rows.threshold, rows.threshold_button),
                     0, wxALIGN_CENTER_VERTICAL);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    column->Add(groups, 0, wxEXPAND | wxALL, 5);
    static PageText const subdivision{wxID_ANY, "Subdivision", ""};
    // Not static like the one above: its caption is an argument, and a static would keep the
    // caption of the first call for later pages.
    PageText const second{wxID_ANY, second_caption, ""};
    groups->Add(build_single_column(form, parent, 3, &subdivision), 0, wxALL, 5);
    groups->Add(build_single_column(form, parent, 4, &second), 0, wxALL, 5);
}

} // namespace qtr
