/*
 * Builds the form's controls and ties their events to virtual handlers. Create makes the panel and
 * calls CreateControls, which makes the scrolled window and fills one column from top to bottom:
 * general options, patch-based strategies, cell-based box. Small helpers build the repeating
 * pieces, such as a strategy with its option boxes or a sentence with its button, from the tables
 * of qtr::params and store the controls under their table index. Creation order matters, because a
 * radio group runs from one wxRB_GROUP radio to the next; a hidden radio in a group makes it
 * possible to show no visible choice.
 */
#include "qtr_gui/panels/analysis_parameters.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace qtr::params;
using Base = CPNL_AnalysisParametersCategoricalBASE;

// Registers the class for creation by name. The table that follows takes its ids from the same
// helpers the builders use, such as button_id and shape_id, so control and handler agree. Both
// neighbour rule radios share one handler. The option boxes arrive through one id range that
// includes both ends, hence the -1, and option_id has to stay inside it. The hidden radios have no
// entry.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_AnalysisParametersCategoricalBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_AnalysisParametersCategoricalBASE, wxPanel)
    EVT_RADIOBUTTON(ID_RAD_4_CELL_RULE, Base::OnChange_NEIGHBORHOOD_RULE)
    EVT_RADIOBUTTON(ID_RAD_8_CELL_RULE, Base::OnChange_NEIGHBORHOOD_RULE)
    EVT_CHECKBOX(ID_CHK_SAVE_AUTOMATIC, Base::OnClick_SaveAutomatic)
    EVT_FILEPICKER_CHANGED(ID_FILEPICKERCTRL, Base::OnOutBaseName_Changed)
    EVT_RADIOBUTTON(window_id(ST_NSTD), Base::OnSelect_NSTD)
    EVT_COMMAND_RANGE(ID_FIRST_OPTION, ID_FIRST_OPTION + OPTION_COUNT - 1, wxEVT_CHECKBOX,
                      Base::OnClick_OPTION)
    EVT_RADIOBUTTON(window_id(ST_XUPT), Base::OnSelect_XUPT)
    EVT_BUTTON(ID_BTN_CHANGE_GRID_XUPT, Base::OnChange_GridXUPT)
    EVT_RADIOBUTTON(window_id(ST_XUNI), Base::OnSelect_XUNI)
    EVT_BUTTON(button_id(VB_XUNI_SIDE_LENGTH), Base::OnChange_SideLengthXUNI)
    EVT_BUTTON(button_id(VB_XUNI_MAX_BORDER), Base::OnChange_MaxBorderXUNI)
    EVT_RADIOBUTTON(window_id(ST_XMWA), Base::OnSelect_XMWA)
    EVT_RADIOBUTTON(shape_id(SR_XMWA_ROUND), Base::OnRAD_XMWA_ROUNDSelected)
    EVT_BUTTON(button_id(VB_XMWA_CIRCLE_RADIUS), Base::OnChange_CircleRadiusXMWA)
    EVT_RADIOBUTTON(shape_id(SR_XMWA_SQUARE), Base::OnRAD_XMWA_SQUARESelected)
    EVT_BUTTON(button_id(VB_XMWA_SQUARE_SIDE), Base::OnChange_SquareSideXMWA)
    EVT_RADIOBUTTON(shape_id(SR_XMWA_HEXAGON), Base::OnRAD_XMWA_HEXAGONSelected)
    EVT_BUTTON(button_id(VB_XMWA_HEXAGON_RADIUS), Base::OnChange_HexagonRadiusXMWA)
    EVT_BUTTON(button_id(VB_XMWA_MAX_BORDER), Base::OnChange_MaxBorderXMWA)
    EVT_RADIOBUTTON(window_id(ST_PUPP), Base::OnSelect_PUPP)
    EVT_RADIOBUTTON(shape_id(SR_PUPP_ROUND), Base::OnRAD_PUPP_ROUNDSelected)
    EVT_BUTTON(button_id(VB_PUPP_CIRCLE_RADIUS), Base::OnChange_CircleRadiusPUPP)
    EVT_RADIOBUTTON(shape_id(SR_PUPP_SQUARE), Base::OnRAD_PUPP_SQUARESelected)
    EVT_BUTTON(button_id(VB_PUPP_SQUARE_SIDE), Base::OnChange_SquareSidePUPP)
    EVT_RADIOBUTTON(shape_id(SR_PUPP_HEXAGON), Base::OnRAD_PUPP_HEXAGONSelected)
    EVT_BUTTON(button_id(VB_PUPP_HEXAGON_RADIUS), Base::OnChange_HexagonRadiusPUPP)
    EVT_BUTTON(button_id(VB_PUPP_MAX_BORDER), Base::OnChange_MaxBorderPUPP)
    EVT_RADIOBUTTON(ID_RAD_USE_GRID_PUPP, Base::OnRAD_UseGridPUPPSelected)
    EVT_BUTTON(ID_BTN_CHANGE_GRID_PUPP, Base::OnChange_GridPUPP)
    EVT_RADIOBUTTON(ID_RAD_USE_POINTS_TABLE_PUPP, Base::OnRAD_UsePointsTablePUPPSelected)
    EVT_BUTTON(ID_BTN_CHANGE_TABLE_PUPP, Base::OnChange_TablePUPP)
    EVT_RADIOBUTTON(window_id(ST_RNOV), Base::OnSelect_RNOV)
    EVT_RADIOBUTTON(shape_id(SR_RNOV_ROUND), Base::OnRAD_RNOV_ROUNDSelected)
    EVT_BUTTON(button_id(VB_RNOV_CIRCLE_RADIUS), Base::OnChange_CircleRadiusRNOV)
    EVT_RADIOBUTTON(shape_id(SR_RNOV_SQUARE), Base::OnRAD_RNOV_SQUARESelected)
    EVT_BUTTON(button_id(VB_RNOV_SQUARE_SIDE), Base::OnChange_SquareSideRNOV)
    EVT_BUTTON(button_id(VB_RNOV_SAMPLE_COUNT), Base::OnChange_SampleCountRNOV)
    EVT_BUTTON(button_id(VB_RNOV_MAX_BORDER), Base::OnChange_MaxBorderRNOV)
    EVT_RADIOBUTTON(window_id(ST_RWOV), Base::OnSelect_RWOV)
    EVT_RADIOBUTTON(shape_id(SR_RWOV_ROUND), Base::OnRAD_RWOV_ROUNDSelected)
    EVT_BUTTON(button_id(VB_RWOV_CIRCLE_RADIUS), Base::OnChange_CircleRadiusRWOV)
    EVT_RADIOBUTTON(shape_id(SR_RWOV_SQUARE), Base::OnRAD_RWOV_SQUARESelected)
    EVT_BUTTON(button_id(VB_RWOV_SQUARE_SIDE), Base::OnChange_SquareSideRWOV)
    EVT_BUTTON(button_id(VB_RWOV_SAMPLE_COUNT), Base::OnChange_SampleCountRWOV)
    EVT_BUTTON(button_id(VB_RWOV_MAX_BORDER), Base::OnChange_MaxBorderRWOV)
    EVT_RADIOBUTTON(window_id(ST_UNIK), Base::OnSelect_CellMetrics)
    EVT_BUTTON(button_id(VB_UNIK_BANDWIDTH), Base::OnChange_UniformSampleBandwidth)
    EVT_CHOICE(ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE, Base::OnChange_KernelFUNCTION)
    EVT_CHOICE(ID_DROP_UNIFORM_POINTS_KERNEL_TYPE, Base::OnChange_KernelTYPE)
    EVT_RADIOBUTTON(ID_RAD_RESISTANCE_TABLE, Base::OnSelect_ResistanceTABLE)
    EVT_BUTTON(ID_BTN_RESISTANCE_TABLE, Base::OnBTN_Pick_ResistanceTABLE)
    EVT_RADIOBUTTON(ID_RAD_RESISTANCE_GRID, Base::OnSelect_ResistanceGRID)
    EVT_BUTTON(ID_BTN_RESISTANCE_GRID, Base::OnBTN_Pick_ResistanceGRID)
    EVT_RADIOBUTTON(shape_id(SR_INTENSITY_PERCENT), Base::OnSelect_UniformSamplingIntensityPercent)
    EVT_BUTTON(button_id(VB_UNIK_PERCENTAGE), Base::OnChange_UniformSamplingIntensityPercent)
    EVT_RADIOBUTTON(shape_id(SR_INTENSITY_COUNT), Base::OnSelect_UniformSamplingIntensityCount)
    EVT_BUTTON(button_id(VB_UNIK_CELL_DISTANCE), Base::OnChange_UniformSamplingIntensityCount)
wxEND_EVENT_TABLE()
    // clang-format on

    void CPNL_AnalysisParametersCategoricalBASE::OnOutBaseName_Changed(
        wxFileDirPickerEvent& event) {
    // Runs when no subclass overrides it, and lets the event go on to further handlers.
    event.Skip();
}

// The second step of construction, in a fixed order: extra style, window, controls, position. Id,
// position, size and style go to wxPanel unchanged.
bool CPNL_AnalysisParametersCategoricalBASE::Create(wxWindow* parent, wxWindowID id,
                                                    wxPoint const& pos, wxSize const& size,
                                                    long style) {
    // With this style command events stop at the panel, so a handler that calls Skip does not send
    // the click on to the parent window. Setting it before the window is created makes it hold
    // from the first event.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The qualified name matters: a plain Create with the four-argument form's signature would
    // mean this class's own method. The controls made next need this window as their ancestor.
    wxPanel::Create(parent, id, pos, size, style, wxPanelNameStr);
    CreateControls();
    SetName("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL");
    Centre(wxBOTH);
    return true;
}

namespace {

// Used for the boxes with a heading. The font family gives wxWidgets something to go by where the
// named face is not installed.
wxFont heading_font() {
    return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Tahoma");
}

// Returns the pointer with its own type, so a control can be created, named and stored in one
// expression. The name is for finding the window in code and is not shown to the user.
template <typename Window> Window* named(Window* window, char const* name) {
    window->SetName(name);
    return window;
}

// The control stays alive and keeps its array slot, so code that sets its text or value needs no
// special case. To bring one back, call both Show and Enable.
void hide(wxWindow* window) {
    window->Hide();
    window->Disable();
}

// wxBU_EXACTFIT keeps the button as narrow as its dots instead of the toolkit's standard button
// width.
wxButton* dots(wxWindow* parent, int id, char const* name) {
    return named(new wxButton(parent, id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                 name);
}

// A sizer only places windows, so the line also needs its parent. In a vertical sizer wxGROW
// stretches it over the full width.
void add_line(wxSizer* sizer, wxWindow* parent) {
    sizer->Add(
        new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
        wxGROW | wxALL, 5);
}

// The box is created before the controls that will lie inside it, as wxWidgets expects for the
// right stacking order. Those controls are siblings of the box, children of the scrolled window.
// The returned sizer owns the box.
wxStaticBoxSizer* labelled_box(wxWindow* parent, wxString const& label, bool heading) {
    auto* box = new wxStaticBox(parent, wxID_ANY, label);
    if (heading)
        box->SetFont(heading_font());
    return new wxStaticBoxSizer(box, wxVERTICAL);
}

} // namespace

// The radio has no wxRB_GROUP style, so it joins the group opened last, and turning it on turns
// the visible radios of that group off. It goes into no sizer and no member: it is reached through
// FindWindow, so its id must be unique within the panel.
void CPNL_AnalysisParametersCategoricalBASE::create_Hidden(int id, char const* name) {
    auto* radio = named(new wxRadioButton(m_ScrolledWindow, id, wxEmptyString), name);
    radio->Hide();
}

// Because every strategy radio opens its own group, the toolkit does not switch one strategy off
// when another is clicked. The code that sets the radios has to do that.
void CPNL_AnalysisParametersCategoricalBASE::create_Strategy(wxSizer* sizer,
                                                             enumStrategy strategy) {
    SStrategy const& row = STRATEGIES[strategy];
    // The table holds untranslated text and the translation is looked up here, so the language has
    // to be set before the form is built.
    auto* radio =
        named(new wxRadioButton(m_ScrolledWindow, window_id(strategy), wxGetTranslation(row.label),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              row.name);
    radio->SetToolTip(wxGetTranslation(row.tip));
    m_RAD_Strategy[strategy] = radio;
    // A radio alone in its group cannot show off on every toolkit: its hidden partner can.
    create_Hidden(partner_id(strategy), row.partner);
    // Turning the partner on makes the visible radio start off. For ST_XUPT the partner ends up
    // on, while for ST_NSTD no value is set here. The cast holds because create_Hidden has just
    // made a radio with this id, and SetValue sends no event, so no handler runs.
    if (strategy != ST_NSTD)
        static_cast<wxRadioButton*>(FindWindow(partner_id(strategy)))->SetValue(true);
    sizer->Add(radio, 0, wxALIGN_LEFT | wxALL, 5);
}

// Places the strategy's radio, then an indented box with its options and a closing line. Each
// sizer is added to an outer one, which then owns it, so nothing has to be freed here.
wxSizer* CPNL_AnalysisParametersCategoricalBASE::create_Group(wxSizer* sizer,
                                                              enumStrategy strategy) {
    create_Strategy(sizer, strategy);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxGROW | wxALL, 0);
    // An empty spacer 20 pixels wide indents the box under its radio. The box takes the rest of
    // the width through its proportion of 1.
    row->Add(20, 5, 0, wxALL, 0);
    auto* box = labelled_box(m_ScrolledWindow, wxEmptyString, false);
    row->Add(box, 1, wxGROW | wxALL, 5);
    for (std::size_t i = 0; i < OPTION_COUNT; ++i) {
        SOption const& o = OPTIONS[i];
        // Passes over the options of other strategies. GENERATE_PATCH_ID_FILE is left out as well,
        // because CreateControls adds that box itself, below the line that ends this group.
        if (o.group != strategy || o.option == qtr::GENERATE_PATCH_ID_FILE)
            continue;
        auto* check = named(
            new wxCheckBox(m_ScrolledWindow, option_id(i), wxGetTranslation(o.label)), o.name);
        // The same i gives the window id and the array slot, so both lead back to one entry of
        // OPTIONS.
        m_CHK_Option[i] = check;
        // A hidden box is still added to the sizer, which gives no room to hidden windows.
        if (o.hidden)
            hide(check);
        box->Add(check, 0, wxALIGN_LEFT | wxALL, 2);
    }
    add_line(box, m_ScrolledWindow);
    return box;
}

// Adds two cells, a text and a button, so the grid must have two columns. The text shows the
// table's placeholder until something writes to m_ValueLabel[row].
void CPNL_AnalysisParametersCategoricalBASE::create_ValueRow(wxSizer* grid, enumValueRow row,
                                                             bool hidden) {
    SValueRow const& r = VALUE_ROWS[row];
    auto* label = named(
        new wxStaticText(m_ScrolledWindow, r.label_id, wxGetTranslation(r.placeholder)), r.label);
    auto* button = dots(m_ScrolledWindow, button_id(row), r.button);
    m_ValueLabel[row] = label;
    // Text and button are hidden together but still added to the grid. Leaving out one cell would
    // shift every later cell by a column.
    if (hidden) {
        hide(label);
        hide(button);
    }
    grid->Add(label, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(button, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Like create_ValueRow, but the sentence is the caption of a radio. The id and name come from the
// shape, the caption and button from the value row. Pass wxRB_GROUP for the first row of a group
// and 0 for the rows that join it.
void CPNL_AnalysisParametersCategoricalBASE::create_ShapeRow(wxSizer* grid, enumShapeRow shape,
                                                             enumValueRow row, long style,
                                                             bool hidden) {
    SValueRow const& r = VALUE_ROWS[row];
    // Only the first radio of a real shape group gets the width of 200. SR_XMWA_ROUND, built with
    // wxRB_GROUP, gets 200 and the default height; SR_XMWA_SQUARE, built with 0, gets the default
    // size; SR_INTENSITY_PERCENT gets the default size although it opens a group.
    wxSize const size = shape == SR_INTENSITY_PERCENT || shape == SR_INTENSITY_COUNT
                            ? wxDefaultSize
                            : (style & wxRB_GROUP ? wxSize(200, -1) : wxDefaultSize);
    auto* radio =
        named(new wxRadioButton(m_ScrolledWindow, shape_id(shape), wxGetTranslation(r.placeholder),
                                wxDefaultPosition, size, style),
              SHAPE_ROWS[shape].radio);
    auto* button = dots(m_ScrolledWindow, button_id(row), r.button);
    // One control goes into two arrays: m_RAD_Shape serves to switch it, m_ValueLabel to change
    // its caption.
    m_RAD_Shape[shape] = radio;
    m_ValueLabel[row] = radio;
    if (hidden) {
        hide(radio);
        hide(button);
    }
    // The sentence is longer than the form's width: the radio takes its column's width.
    grid->Add(radio, 0, wxGROW | wxALL, 5);
    grid->Add(button, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Builds a whole strategy from one table entry, which supplies the row indices as well as the id
// and name of the hidden radio.
void CPNL_AnalysisParametersCategoricalBASE::create_RandomGroup(wxSizer* sizer,
                                                                SRandomGroup const& g) {
    wxSizer* box = create_Group(sizer, g.strategy);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    // The first column takes the spare width, so the sentences can stretch and the buttons stay at
    // the right edge.
    grid->AddGrowableCol(0);
    box->Add(grid, 0, wxGROW | wxALL, 0);
    create_ShapeRow(grid, g.round, g.circle, wxRB_GROUP);
    create_ShapeRow(grid, g.square, g.side, 0);
    // Joins the round and square radios, because no other wxRB_GROUP radio has been created since
    // the round one.
    create_Hidden(g.shape_none_id, g.shape_none);
    create_ValueRow(grid, g.samples);
    create_ValueRow(grid, g.border);
}

void CPNL_AnalysisParametersCategoricalBASE::create_General(wxSizer* box) {
    wxWindow* w = m_ScrolledWindow;
    auto* rule = new wxBoxSizer(wxHORIZONTAL);
    box->Add(rule, 0, wxGROW | wxALL, 0);
    m_RAD_4CellRule =
        named(new wxRadioButton(w, ID_RAD_4_CELL_RULE, _("Use 4 cell neighborhood rule"),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              "ID_RAD_4_CELL_RULE");
    // Gives the group a definite state before anything is loaded into the form.
    m_RAD_4CellRule->SetValue(true);
    rule->Add(m_RAD_4CellRule, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_RAD_8CellRule =
        named(new wxRadioButton(w, ID_RAD_8_CELL_RULE, _("Use 8 cell neighborhood rule")),
              "ID_RAD_8_CELL_RULE");
    rule->Add(m_RAD_8CellRule, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Third member of the neighbour rule group. Turning it on shows neither rule as chosen.
    create_Hidden(ID_RAD_RULE_NONE, "ID_RAD_RULE_NONE");
    add_line(box, w);

    auto* save = new wxBoxSizer(wxHORIZONTAL);
    box->Add(save, 0, wxGROW | wxALL, 0);
    m_CHK_SaveAutomatic =
        named(new wxCheckBox(w, ID_CHK_SAVE_AUTOMATIC, _("Automatically save results")),
              "ID_CHK_SAVE_AUTOMATIC");
    save->Add(m_CHK_SaveAutomatic, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The picker takes its window name as a constructor argument, so it does not go through named.
    // Without wxFLP_FILE_MUST_EXIST the picker does not insist on an existing file, and
    // wxFLP_USE_TEXTCTRL adds a field in which a path can be typed.
    m_PICK_OutBaseName = new wxFilePickerCtrl(
        w, ID_FILEPICKERCTRL, wxEmptyString, wxEmptyString, wxEmptyString, wxDefaultPosition,
        wxDefaultSize, wxFLP_OPEN | wxFLP_USE_TEXTCTRL, wxDefaultValidator, "ID_FILEPICKERCTRL");
    save->Add(m_PICK_OutBaseName, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Calls create_Strategy rather than create_Group, so no option check boxes are built for ST_UNIK
// and its rows stand directly in the headed box.
void CPNL_AnalysisParametersCategoricalBASE::create_CellBox(wxSizer* sizer) {
    wxWindow* w = m_ScrolledWindow;
    auto* box = labelled_box(w, _("Cell-based analysis parameters"), true);
    // With a proportion of 1 this box takes the spare height of the column; the two boxes above it
    // have 0.
    sizer->Add(box, 1, wxGROW | wxALL, 5);
    create_Strategy(box, ST_UNIK);

    auto* kernel = new wxFlexGridSizer(0, 2, 0, 0);
    kernel->AddGrowableCol(0);
    box->Add(kernel, 0, wxGROW | wxALL, 0);
    create_ValueRow(kernel, VB_UNIK_BANDWIDTH);
    kernel->Add(new wxStaticText(w, wxID_STATIC, _("Kernel shape:")), 0,
                wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The items keep the order of their tables, since a choice reports its selection by position.
    // Sorting them here would break the match.
    wxArrayString functions, types;
    for (char const* item : KERNEL_FUNCTIONS)
        functions.Add(wxGetTranslation(item));
    for (char const* item : KERNEL_TYPES)
        types.Add(wxGetTranslation(item));
    m_DROP_KernelShape = named(new wxChoice(w, ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE,
                                            wxDefaultPosition, wxDefaultSize, functions),
                               "ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE");
    // Selects the first item so that the field is not left blank. This needs at least one entry in
    // the table, and the same holds for the kernel type below.
    m_DROP_KernelShape->SetSelection(0);
    kernel->Add(m_DROP_KernelShape, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    kernel->Add(new wxStaticText(w, wxID_STATIC, _("Kernel type:")), 0,
                wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_DROP_KernelType = named(new wxChoice(w, ID_DROP_UNIFORM_POINTS_KERNEL_TYPE, wxDefaultPosition,
                                           wxDefaultSize, types),
                              "ID_DROP_UNIFORM_POINTS_KERNEL_TYPE");
    m_DROP_KernelType->SetSelection(0);
    kernel->Add(m_DROP_KernelType, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* resistance = labelled_box(w, _("Resistance"), false);
    box->Add(resistance, 0, wxGROW | wxALL, 5);
    // Three columns: radio, path, button. The middle one grows, so long paths get the spare width.
    auto* sources = new wxFlexGridSizer(0, 3, 0, 0);
    sources->AddGrowableCol(1);
    resistance->Add(sources, 0, wxGROW | wxALL, 0);
    m_RAD_ResistanceTable =
        named(new wxRadioButton(w, ID_RAD_RESISTANCE_TABLE, _("Resistance table"),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              "ID_RAD_RESISTANCE_TABLE");
    // This group starts with a visible choice on, unlike the sampling intensity group further
    // down, which starts with its hidden radio on.
    m_RAD_ResistanceTable->SetValue(true);
    m_EDT_ResistanceTable = named(new wxTextCtrl(w, ID_EDT_RESISTANCE_TABLE, wxEmptyString,
                                                 wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                                  "ID_EDT_RESISTANCE_TABLE");
    m_BTN_ResistanceTable = dots(w, ID_BTN_RESISTANCE_TABLE, "ID_BTN_RESISTANCE_TABLE");
    // Makes this the default item of the top-level window, the one Enter can press. A later
    // SetDefault in the same window takes the role over.
    m_BTN_ResistanceTable->SetDefault();
    m_RAD_ResistanceGrid = named(new wxRadioButton(w, ID_RAD_RESISTANCE_GRID, _("Resistance grid")),
                                 "ID_RAD_RESISTANCE_GRID");
    // Has to come before the percentage radio below, which opens the next group.
    create_Hidden(ID_RAD_RESISTANCE_NONE, "ID_RAD_RESISTANCE_NONE");
    m_EDT_ResistanceGrid = named(new wxTextCtrl(w, ID_EDT_RESISTANCE_GRID, wxEmptyString,
                                                wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                                 "ID_EDT_RESISTANCE_GRID");
    m_BTN_ResistanceGrid = dots(w, ID_BTN_RESISTANCE_GRID, "ID_BTN_RESISTANCE_GRID");
    // The list sets the cell order, three to a row, while the Tab order follows the creation order
    // above. The casts give the elements one common type, which the braced list needs. Only the
    // two path boxes grow; the others are centred vertically.
    for (wxWindow* c : {static_cast<wxWindow*>(m_RAD_ResistanceTable),
                        static_cast<wxWindow*>(m_EDT_ResistanceTable),
                        static_cast<wxWindow*>(m_BTN_ResistanceTable),
                        static_cast<wxWindow*>(m_RAD_ResistanceGrid),
                        static_cast<wxWindow*>(m_EDT_ResistanceGrid),
                        static_cast<wxWindow*>(m_BTN_ResistanceGrid)})
        sources->Add(c, 0,
                     c == m_EDT_ResistanceTable || c == m_EDT_ResistanceGrid
                         ? wxGROW | wxALL
                         : wxALIGN_CENTER_VERTICAL | wxALL,
                     5);

    auto* intensity = labelled_box(w, _("Sampling intensity"), false);
    box->Add(intensity, 0, wxGROW | wxALL, 5);
    auto* rows = new wxFlexGridSizer(0, 2, 0, 0);
    rows->AddGrowableCol(0);
    intensity->Add(rows, 0, wxGROW | wxALL, 0);
    // Both rows use create_ShapeRow because each pairs a radio with a value sentence. The
    // percentage row opens the group and the count row joins it.
    create_ShapeRow(rows, SR_INTENSITY_PERCENT, VB_UNIK_PERCENTAGE, wxRB_GROUP);
    create_ShapeRow(rows, SR_INTENSITY_COUNT, VB_UNIK_CELL_DISTANCE, 0);
    create_Hidden(ID_RAD_INTENSITY_NONE, "ID_RAD_INTENSITY_NONE");
    // Starts the group with neither percentage nor count chosen.
    static_cast<wxRadioButton*>(FindWindow(ID_RAD_INTENSITY_NONE))->SetValue(true);
}

// The scrolled window comes first because the builders use it as parent, then the boxes from top
// to bottom, and the size calculation last.
void CPNL_AnalysisParametersCategoricalBASE::CreateControls() {
    SetName("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL");
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(main);
    m_ScrolledWindow =
        new wxScrolledWindow(this, ID_SCROLLEDWINDOW, wxDefaultPosition, wxSize(100, 100),
                             wxBORDER_NONE | wxHSCROLL | wxVSCROLL);
    m_ScrolledWindow->SetName("ID_SCROLLEDWINDOW");
    // A small minimum size lets the panel shrink below the height of its contents; the scroll bars
    // then reach the rest.
    m_ScrolledWindow->SetMinSize(wxSize(100, 100));
    // One pixel per scroll step. A scroll rate has to be set, because with a rate of zero the
    // window does not scroll.
    m_ScrolledWindow->SetScrollRate(1, 1);
    main->Add(m_ScrolledWindow, 1, wxGROW | wxALL, 5);
    wxWindow* w = m_ScrolledWindow;
    auto* column = new wxBoxSizer(wxVERTICAL);
    // This sizer lays out the inside of the scrolled window. The panel's own sizer holds just the
    // scrolled window.
    w->SetSizer(column);

    auto* general = labelled_box(w, _("General options"), true);
    column->Add(general, 0, wxGROW | wxALL, 5);
    create_General(general);

    auto* strategies = labelled_box(w, _("Patch-based analysis sampling strategy"), true);
    column->Add(strategies, 0, wxGROW | wxALL, 5);

    wxSizer* nstd = create_Group(strategies, ST_NSTD);
    // The position in OPTIONS of the box that create_Group leaves out. Id, label, name and array
    // slot all follow from this number, so it has to move with the table: one more entry placed
    // before it makes it 5.
    std::size_t const generate = 4;
    m_CHK_Option[generate] =
        named(new wxCheckBox(w, option_id(generate), wxGetTranslation(OPTIONS[generate].label)),
              OPTIONS[generate].name);
    nstd->Add(m_CHK_Option[generate], 0, wxALIGN_LEFT | wxALL, 2);

    add_line(strategies, w);
    strategies->Add(new wxStaticText(w, wxID_STATIC, _("Exhaustive sampling")), 0,
                    wxALIGN_LEFT | wxALL, 5);
    add_line(strategies, w);

    wxSizer* xupt = create_Group(strategies, ST_XUPT);
    auto* tiles = new wxFlexGridSizer(0, 3, 0, 0);
    tiles->AddGrowableCol(1);
    xupt->Add(tiles, 0, wxGROW | wxALL, 0);
    tiles->Add(new wxStaticText(w, wxID_STATIC, _("Tile grid: ")), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Read-only: the path is displayed here, and the button beside it is what the user clicks to
    // change it.
    m_LBL_XUPT_GridPath = named(new wxTextCtrl(w, ID_LBL_XUPT_GRID_PATH, wxEmptyString,
                                               wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                                "ID_LBL_XUPT_GRID_PATH");
    tiles->Add(m_LBL_XUPT_GridPath, 1, wxGROW | wxALL, 5);
    tiles->Add(dots(w, ID_BTN_CHANGE_GRID_XUPT, "ID_BTN_CHANGE_GRID_XUPT"), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxSizer* xuni = create_Group(strategies, ST_XUNI);
    auto* uniform = new wxFlexGridSizer(0, 2, 0, 0);
    uniform->AddGrowableCol(0);
    xuni->Add(uniform, 0, wxGROW | wxALL, 0);
    create_ValueRow(uniform, VB_XUNI_SIDE_LENGTH);
    create_ValueRow(uniform, VB_XUNI_MAX_BORDER);
    auto* tile_name =
        new wxStaticText(w, ID_LBL_XUNI_OUTPUT_TILE_NAME, _("Output tile grid name:"));
    m_TXT_XUNI_OutputTileName =
        named(new wxTextCtrl(w, ID_TXT_XUNI_OUTPUT_TILE_NAME), "ID_TXT_XUNI_OUTPUT_TILE_NAME");
    // This row is hidden by hand, not through create_ValueRow, so its label has no slot in
    // m_ValueLabel. Both cells still go into the grid, to keep the columns in step.
    tile_name->Hide();
    m_TXT_XUNI_OutputTileName->Hide();
    uniform->Add(tile_name, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    uniform->Add(m_TXT_XUNI_OutputTileName, 0, wxGROW | wxALL, 5);

    wxSizer* xmwa = create_Group(strategies, ST_XMWA);
    auto* window = new wxFlexGridSizer(0, 2, 0, 0);
    window->AddGrowableCol(0);
    xmwa->Add(window, 0, wxGROW | wxALL, 0);
    create_ShapeRow(window, SR_XMWA_ROUND, VB_XMWA_CIRCLE_RADIUS, wxRB_GROUP);
    create_ShapeRow(window, SR_XMWA_SQUARE, VB_XMWA_SQUARE_SIDE, 0);
    // The last argument hides the hexagon's radio and button. Their array slots are filled all the
    // same, so code that goes over the arrays finds no gap here.
    create_ShapeRow(window, SR_XMWA_HEXAGON, VB_XMWA_HEXAGON_RADIUS, 0, true);
    // Completes the shape group before the value row. The window name differs from the id
    // constant, so a search by name has to use the string given here.
    create_Hidden(ID_RAD_SHAPE_NONE_XMWA, "ID_RAD_KS_NONE_XMWA");
    create_ValueRow(window, VB_XMWA_MAX_BORDER);

    add_line(strategies, w);
    strategies->Add(new wxStaticText(w, wxID_STATIC, _("Partial sampling")), 0,
                    wxALIGN_LEFT | wxALL, 5);
    add_line(strategies, w);

    wxSizer* pupp = create_Group(strategies, ST_PUPP);
    auto* points = new wxFlexGridSizer(0, 2, 0, 0);
    points->AddGrowableCol(0);
    pupp->Add(points, 0, wxGROW | wxALL, 0);
    create_ShapeRow(points, SR_PUPP_ROUND, VB_PUPP_CIRCLE_RADIUS, wxRB_GROUP);
    create_ShapeRow(points, SR_PUPP_SQUARE, VB_PUPP_SQUARE_SIDE, 0);
    create_ShapeRow(points, SR_PUPP_HEXAGON, VB_PUPP_HEXAGON_RADIUS, 0, true);
    create_Hidden(ID_RAD_SHAPE_NONE_PUPP, "ID_RAD_KS_NONE_PUPP");
    create_ValueRow(points, VB_PUPP_MAX_BORDER);
    add_line(pupp, w);
    auto* source = new wxFlexGridSizer(0, 3, 0, 0);
    source->AddGrowableCol(1);
    pupp->Add(source, 0, wxGROW | wxALL, 0);
    // wxRB_GROUP opens a second group inside the same box, so the source of the points is chosen
    // independently of the shape above.
    m_RAD_UseGridPUPP = named(new wxRadioButton(w, ID_RAD_USE_GRID_PUPP, _("Points grid"),
                                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                              "ID_RAD_USE_GRID_PUPP");
    m_LBL_PUPP_GridPath = named(new wxTextCtrl(w, ID_LBL_PUPP_GRID_PATH, wxEmptyString,
                                               wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                                "ID_LBL_PUPP_GRID_PATH");
    auto* grid_button = dots(w, ID_BTN_CHANGE_GRID_PUPP, "ID_BTN_CHANGE_GRID_PUPP");
    m_RAD_UsePointsTablePUPP =
        named(new wxRadioButton(w, ID_RAD_USE_POINTS_TABLE_PUPP, _("Points table")),
              "ID_RAD_USE_POINTS_TABLE_PUPP");
    // Created after both source radios, so it belongs to their group and not to the shape group.
    create_Hidden(ID_RAD_PUPP_SOURCE_NONE, "ID_RAD_PUPP_SOURCE_NONE");
    // Starts with neither grid nor table chosen.
    static_cast<wxRadioButton*>(FindWindow(ID_RAD_PUPP_SOURCE_NONE))->SetValue(true);
    m_LBL_PUPP_TablePath = named(new wxTextCtrl(w, ID_LBL_PUPP_TABLE_PATH, wxEmptyString,
                                                wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
                                 "ID_LBL_PUPP_TABLE_PATH");
    auto* table_button = dots(w, ID_BTN_CHANGE_TABLE_PUPP, "ID_BTN_CHANGE_TABLE_PUPP");
    // The first three entries form the grid row, the last three the table row. Changing their
    // order here moves cells on the screen but does not affect the radio grouping, which was
    // settled at creation.
    for (wxWindow* c :
         {static_cast<wxWindow*>(m_RAD_UseGridPUPP), static_cast<wxWindow*>(m_LBL_PUPP_GridPath),
          static_cast<wxWindow*>(grid_button), static_cast<wxWindow*>(m_RAD_UsePointsTablePUPP),
          static_cast<wxWindow*>(m_LBL_PUPP_TablePath), static_cast<wxWindow*>(table_button)})
        source->Add(c, 0,
                    c == m_LBL_PUPP_GridPath || c == m_LBL_PUPP_TablePath
                        ? wxGROW | wxALL
                        : wxALIGN_CENTER_VERTICAL | wxALL,
                    5);

    // The strategies appear in table order. A new entry also needs lines in the event table for
    // its ids, or its clicks reach no handler.
    for (SRandomGroup const& g : RANDOM_GROUPS)
        create_RandomGroup(strategies, g);

    // Goes into the outer column and not into the strategies box, so it stands as a third box of
    // its own.
    create_CellBox(column);
    // Computes the scrollable area from the finished layout without resizing the window itself. It
    // has to come last: controls added or shown later need another call before the scroll range
    // covers them.
    m_ScrolledWindow->FitInside();
}
