/*
 * Builds the cell-connectedness page and keeps its source rows in step with the model.
 * build_Metrics creates the controls; Data_Show then copies the stored options and strings into
 * them. A bound radio click writes the three probability options back and calls Data_Save, while
 * each "..." button stores the chosen file or grid and refreshes its own field only. The
 * resistance controls are built and refreshed like the others but stay hidden, and their radio
 * states are not written to the model here.
 */
#include "qtr_gui/panels/connectivity_page.h"

#include "qtr_gui/panels/choosers.h"
#include "qtr_gui/panels/connectivity_logic.h"
#include "qtr_gui/panels/page_guard.h"

#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/toplevel.h>

namespace {

// The values count up from 10076, so ID_RAD_PROBABILITY_TABLE is 10077 and ID_BTN_RESISTANCE_GRID
// is 10090. A new entry in the middle shifts all ids after it, so check the end of the range
// against other ids in use.
enum : int {
    ID_SCROLLEDWINDOW = 10076,
    ID_RAD_PROBABILITY_TABLE,
    ID_RAD_PROBABILITY_GRID,
    ID_RAD_PROBABILITY_NONE,
    ID_RAD_RESISTANCE_TABLE,
    ID_RAD_RESISTANCE_GRID,
    ID_RAD_RESISTANCE_NEITHER,
    ID_EDT_PROBABILITY_TABLE,
    ID_EDT_PROBABILITY_GRID,
    ID_EDT_RESISTANCE_TABLE,
    ID_EDT_RESISTANCE_GRID,
    ID_BTN_PROBABILITY_TABLE,
    ID_BTN_PROBABILITY_GRID,
    ID_BTN_RESISTANCE_TABLE,
    ID_BTN_RESISTANCE_GRID,
};

// The four -1 values leave the sizes unset; build_Metrics gives the scrolled window its size
// instead.
constexpr qtr::PageFrame kFrame{qtr::MetricPage::CellConnectedness,
                                "ID_CPNL_CELL_CONNECTEDNESS",
                                ID_SCROLLEDWINDOW,
                                "ID_SCROLLEDWINDOW",
                                -1,
                                -1,
                                -1,
                                -1,
                                5,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

// The box of the table that stands for traversability, created hidden.
constexpr std::size_t TRAVERSABILITY_BOX = 1;

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_CellConnectednessBASE, kFrame)

#define QTR_THIS_PAGE_CellConnectedness(x) x
#define QTR_EVENT_FORM CPNL_CellConnectednessBASE
// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_CellConnectednessBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_CellConnectednessBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_RADIOBUTTON(ID_RAD_PROBABILITY_TABLE, CPNL_CellConnectednessBASE::OnANYClick)
    EVT_RADIOBUTTON(ID_RAD_PROBABILITY_GRID, CPNL_CellConnectednessBASE::OnANYClick)
    EVT_RADIOBUTTON(ID_RAD_PROBABILITY_NONE, CPNL_CellConnectednessBASE::OnANYClick)
    EVT_RADIOBUTTON(ID_RAD_RESISTANCE_TABLE, CPNL_CellConnectednessBASE::OnANYClick)
    EVT_RADIOBUTTON(ID_RAD_RESISTANCE_GRID, CPNL_CellConnectednessBASE::OnANYClick)
    EVT_TEXT(ID_EDT_PROBABILITY_TABLE, CPNL_CellConnectednessBASE::OnANYChange)
    EVT_TEXT(ID_EDT_PROBABILITY_GRID, CPNL_CellConnectednessBASE::OnANYChange)
    EVT_TEXT(ID_EDT_RESISTANCE_TABLE, CPNL_CellConnectednessBASE::OnANYChange)
    EVT_TEXT(ID_EDT_RESISTANCE_GRID, CPNL_CellConnectednessBASE::OnANYChange)
    EVT_BUTTON(ID_BTN_PROBABILITY_TABLE, CPNL_CellConnectednessBASE::OnBTN_PROBABILITY_TABLEClick)
    EVT_BUTTON(ID_BTN_PROBABILITY_GRID, CPNL_CellConnectednessBASE::OnBTN_PROBABILITY_GRIDClick)
    EVT_BUTTON(ID_BTN_RESISTANCE_TABLE, CPNL_CellConnectednessBASE::OnBTN_RESISTANCE_TABLEClick)
    EVT_BUTTON(ID_BTN_RESISTANCE_GRID, CPNL_CellConnectednessBASE::OnBTN_RESISTANCE_GRIDClick)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {

    wxButton* make_Button(wxWindow * parent, int id, wxString const& label, char const* name,
                          long style = 0) {
        return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, style,
                            wxDefaultValidator, name);
    }

    // One source row: radio, read-only field taking the rest of the width, "..." button.
    void add_SourceRow(wxWindow * parent, wxSizer * box, wxRadioButton * radio, wxTextCtrl * &field,
                       int field_id, char const* field_name, wxButton*& button, int button_id,
                       char const* button_name) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        box->Add(row, 0, wxGROW | wxALL, 5);
        row->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        // Read-only, so the text comes only from the ShowINFO methods and never from typing.
        field = new wxTextCtrl(parent, field_id, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY, wxDefaultValidator, field_name);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        button = make_Button(parent, button_id, "...", button_name, wxBU_EXACTFIT);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    // A style of wxRB_GROUP starts a new group; the default 0 adds the radio to the group begun
    // before it.
    wxRadioButton* make_Radio(wxWindow * parent, int id, wxString const& label, char const* name,
                              long style = 0) {
        return new wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, style,
                                 wxDefaultValidator, name);
    }

} // namespace

void CPNL_CellConnectednessBASE::build_Metrics(wxWindow* scrolled, wxBoxSizer* column) {
    // The border flag is combined with the current style so that the flags already set on the
    // window survive.
    scrolled->SetWindowStyleFlag(scrolled->GetWindowStyleFlag() | wxBORDER_SUNKEN);
    // SetInitialSize also makes 600 by 400 the window's minimum size, so the sizers do not shrink
    // it below that.
    scrolled->SetInitialSize(wxSize(600, 400));
    // All boxes must exist before the next lines, which index m_Boxes and place its entries in two
    // different columns.
    for (std::size_t i = 0; i < m_Boxes.size(); ++i)
        make_Box(scrolled, i);
    // The box remains in m_Boxes and is still added to the second column below; sizers skip hidden
    // windows, so it takes up no room.
    m_Boxes[TRAVERSABILITY_BOX]->Show(false);

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    column->Add(boxes, 0, wxGROW | wxALL, 5);

    auto* first = new wxStaticBoxSizer(new wxStaticBox(scrolled, wxID_ANY, ""), wxVERTICAL);
    boxes->Add(first, 1, wxGROW | wxALL, 5);
    first->Add(m_Boxes[0], 0, wxALIGN_LEFT | wxALL, 5);
    // wxRB_GROUP opens the probability group; the grid and none radios made after it join, so
    // turning one on turns the other two off.
    m_RadProbabilityTable =
        make_Radio(scrolled, ID_RAD_PROBABILITY_TABLE, _("Use source probability table"),
                   "ID_RAD_PROBABILITY_TABLE", wxRB_GROUP);
    // Only a starting state: Data_Show sets the radio that matches the model.
    m_RadProbabilityTable->SetValue(true);
    add_SourceRow(scrolled, first, m_RadProbabilityTable, m_EdtProbabilityTable,
                  ID_EDT_PROBABILITY_TABLE, "ID_EDT_PROBABILITY_TABLE", m_BtnProbabilityTable,
                  ID_BTN_PROBABILITY_TABLE, "ID_BTN_PROBABILITY_TABLE");
    m_RadProbabilityGrid = make_Radio(scrolled, ID_RAD_PROBABILITY_GRID,
                                      _("Use source probability grid"), "ID_RAD_PROBABILITY_GRID");
    add_SourceRow(scrolled, first, m_RadProbabilityGrid, m_EdtProbabilityGrid,
                  ID_EDT_PROBABILITY_GRID, "ID_EDT_PROBABILITY_GRID", m_BtnProbabilityGrid,
                  ID_BTN_PROBABILITY_GRID, "ID_BTN_PROBABILITY_GRID");
    m_RadProbabilityNone = make_Radio(scrolled, ID_RAD_PROBABILITY_NONE,
                                      _("No source probabilities (all cells use prob = 1)"),
                                      "ID_RAD_PROBABILITY_NONE");
    // This choice needs no file or grid, so the radio goes straight into the column without a
    // field or button.
    first->Add(m_RadProbabilityNone, 0, wxALIGN_LEFT | wxALL, 5);

    // A fixed gap of 5 pixels. The columns around it have proportion 1 and so share the remaining
    // width equally.
    boxes->Add(5, 5, 0, wxALL, 0);
    auto* second = new wxStaticBoxSizer(new wxStaticBox(scrolled, wxID_ANY, ""), wxVERTICAL);
    boxes->Add(second, 1, wxGROW | wxALL, 5);
    // Starts at 1 because box 0 already sits in the first column, and a window may belong to only
    // one sizer.
    for (std::size_t i = 1; i < m_Boxes.size(); ++i)
        second->Add(m_Boxes[i], 0, wxALIGN_LEFT | wxALL, 5);

    auto* resistance_box = new wxStaticBox(scrolled, wxID_ANY, _("Resistance"));
    auto* third = new wxStaticBoxSizer(resistance_box, wxVERTICAL);
    boxes->Add(third, 1, wxGROW | wxALL, 5);
    // A second wxRB_GROUP separates these radios from the probability ones; without it, choosing a
    // resistance source would clear the probability choice.
    m_RadResistanceTable = make_Radio(scrolled, ID_RAD_RESISTANCE_TABLE, _("Resistance table"),
                                      "ID_RAD_RESISTANCE_TABLE", wxRB_GROUP);
    m_RadResistanceTable->SetValue(true);
    add_SourceRow(scrolled, third, m_RadResistanceTable, m_EdtResistanceTable,
                  ID_EDT_RESISTANCE_TABLE, "ID_EDT_RESISTANCE_TABLE", m_BtnResistanceTable,
                  ID_BTN_RESISTANCE_TABLE, "ID_BTN_RESISTANCE_TABLE");
    m_RadResistanceGrid = make_Radio(scrolled, ID_RAD_RESISTANCE_GRID, _("Resistance grid"),
                                     "ID_RAD_RESISTANCE_GRID");
    add_SourceRow(scrolled, third, m_RadResistanceGrid, m_EdtResistanceGrid, ID_EDT_RESISTANCE_GRID,
                  "ID_EDT_RESISTANCE_GRID", m_BtnResistanceGrid, ID_BTN_RESISTANCE_GRID,
                  "ID_BTN_RESISTANCE_GRID");
    // The group's last radio: GTK keeps one radio of a group on, so "neither" needs its own.
    m_RadResistanceNeither =
        make_Radio(scrolled, ID_RAD_RESISTANCE_NEITHER, "", "ID_RAD_RESISTANCE_NEITHER");
    third->Add(m_RadResistanceNeither, 0, wxALL, 0);
    // Hidden, yet still a member of the group: setting it on turns the table and grid radios off,
    // which is how Data_Show displays "neither".
    m_RadResistanceNeither->Show(false);

    m_BtnProbabilityTable->SetDefault();
    m_BtnResistanceTable->SetDefault();
    // The controls are hidden rather than left out because Data_Show and the ShowINFO methods use
    // these pointers without a null check.
    for (wxWindow* hidden : std::initializer_list<wxWindow*>{
             m_RadResistanceTable, m_EdtResistanceTable, m_BtnResistanceTable, m_RadResistanceGrid,
             m_EdtResistanceGrid, m_BtnResistanceGrid})
        hidden->Show(false);
    // Takes the whole third column out of the layout, so its share of the width goes to the first
    // two.
    boxes->Show(third, false);
    resistance_box->Show(false);
    resistance_box->Enable(false);
}

namespace qtr {

// The sender is ignored; everything shown is read from the model. The metric boxes are refreshed
// only for UPDATE_ALL, the radios and the four fields for every code.
void CPNL_CellConnectedness::Data_Show(IUpdateableWND*, int code) {
    run_Guarded([&] {
        if (code == UPDATE_ALL)
            show_Boxes();
        // This call may store the "none" option when no probability option is on. SetValue on a
        // radio sends no event, so the refresh does not run OnANYClick and write back.
        switch (show_ProbabilitySource(*m_Model)) {
        case enumSourceShown::TABLE:
            m_RadProbabilityTable->SetValue(true);
            break;
        case enumSourceShown::GRID:
            m_RadProbabilityGrid->SetValue(true);
            break;
        // Stands for NONE, since show_ProbabilitySource replaces NOTHING_ON before it returns.
        default:
            m_RadProbabilityNone->SetValue(true);
            break;
        }
        switch (show_ResistanceSource(*m_Model)) {
        case enumSourceShown::TABLE:
            m_RadResistanceTable->SetValue(true);
            break;
        case enumSourceShown::GRID:
            m_RadResistanceGrid->SetValue(true);
            break;
        // Reached for NOTHING_ON, the only other value show_ResistanceSource returns.
        default:
            m_RadResistanceNeither->SetValue(true);
            break;
        }
        // All four fields are filled whichever radio is on, so a stored path or grid stays visible
        // even while its source is not in use.
        ShowINFO_ProbabilityGridUNIK();
        ShowINFO_ProbabilityTableUNIK();
        ShowINFO_ResistanceGridUNIK();
        ShowINFO_ResistanceTableUNIK();
    });
}

void CPNL_CellConnectedness::OnANYClick(wxCommandEvent&) {
    // The resistance radios are never stored here: the analysis-parameters page owns them.
    run_Guarded([&] {
        // The three radios form one group, so at most one argument is true: with the grid radio
        // on, the call stores false, true, false and thereby clears the option that was on before.
        store_ProbabilitySource(*m_Model, m_RadProbabilityTable->GetValue(),
                                m_RadProbabilityGrid->GetValue(), m_RadProbabilityNone->GetValue());
        // Comes after the store so that the new options are already in the model when it runs.
        Data_Save();
    });
}

// Does nothing because the fields are read-only displays: their strings are stored by the
// choosers, before the text changes.
void CPNL_CellConnectedness::OnANYChange(wxCommandEvent&) {}

// Shows the stored table path in full, whereas the grid fields show only the part before the first
// comma.
void CPNL_CellConnectedness::ShowINFO_ProbabilityTableUNIK() {
    show_whole(m_EdtProbabilityTable,
               m_Model->get_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_TABLE, 0));
}
// For a stored line "oak.tif,1,2" the field reads "oak.tif" and the tool tip holds the whole line.
void CPNL_CellConnectedness::ShowINFO_ProbabilityGridUNIK() {
    show_batch_line(m_EdtProbabilityGrid,
                    m_Model->get_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_GRID, 0));
}
void CPNL_CellConnectedness::ShowINFO_ResistanceTableUNIK() {
    show_whole(m_EdtResistanceTable,
               m_Model->get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 0));
}
void CPNL_CellConnectedness::ShowINFO_ResistanceGridUNIK() {
    show_batch_line(m_EdtResistanceGrid,
                    m_Model->get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, 0));
}

// Picking a file stores its path but does not switch the radio, so the table is used as the source
// only if its option is on as well.
void CPNL_CellConnectedness::OnBTN_PROBABILITY_TABLEClick(wxCommandEvent&) {
    run_Guarded([&] {
        // The field is refreshed only when a path was stored; after a cancel both the model and
        // the field keep their old text.
        if (choose_table_file(*m_Model,
                              {XCELL_CONNECTEDNESS_PROBABILITY_TABLE, _("Pick a probability table"),
                               "Quiltra data tables (*.qln)|*.qln|All files (*.*)|*.*"}))
            ShowINFO_ProbabilityTableUNIK();
    });
}

// Works like the probability table button but with its own property and file filter, *.qsq instead
// of *.qln.
void CPNL_CellConnectedness::OnBTN_RESISTANCE_TABLEClick(wxCommandEvent&) {
    run_Guarded([&] {
        if (choose_table_file(*m_Model,
                              {XCELL_CONNECTEDNESS_RESISTANCE_TABLE, _("Pick a resistance table"),
                               "Quiltra data tables (*.qsq)|*.qsq|All files (*.*)|*.*"}))
            ShowINFO_ResistanceTableUNIK();
    });
}

void CPNL_CellConnectedness::OnBTN_PROBABILITY_GRIDClick(wxCommandEvent&) {
    run_Guarded([&] {
        // The layer dialog yields a batch line rather than a path, which is why the refresh goes
        // through show_batch_line.
        if (choose_grid(*m_Model, XCELL_CONNECTEDNESS_PROBABILITY_GRID))
            ShowINFO_ProbabilityGridUNIK();
    });
}

// Stores only the grid string; which resistance source applies is left to the page that owns that
// choice.
void CPNL_CellConnectedness::OnBTN_RESISTANCE_GRIDClick(wxCommandEvent&) {
    run_Guarded([&] {
        if (choose_grid(*m_Model, XCELL_CONNECTEDNESS_RESISTANCE_GRID))
            ShowINFO_ResistanceGridUNIK();
    });
}

} // namespace qtr
