/*
 * Connects the controls of the categorical analysis parameters page with the model. Data_Show
 * carries the model to the page by walking a list of show instructions; the event handlers go the
 * other way, reading a control or opening a chooser, storing through a helper and updating the
 * labels and radios concerned. Strategies, value buttons and shape radios have thin handlers that
 * pass an enum to select_Strategy, change_Row or shape_Row. The handlers do their work inside
 * run_Guarded. SetModel has to come before them, as only Data_Show copes with a missing model.
 */
#include "qtr_gui/panels/analysis_parameters.h"

#include "core/model/model_cat.h"
#include "qtr_gui/panels/choosers.h"
#include "qtr_gui/panels/page_guard.h"
#include "qtr_gui/panels/value_edit.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

namespace qtr {

using namespace params;

namespace {
// Filters in the toolkit's wildcard form: description and pattern alternate between bars, and the
// first pair is the one offered at the start.
char const* const POINT_TABLES = "Quiltran point table files (*.qpt)|*.qpt|All Files (*.*)|*.*";
char const* const DATA_TABLES = "Quiltra data tables (*.qsq)|*.qsq|All files (*.*)|*.*";
} // namespace

// Only keeps the pointer; the controls show the new model after the next Data_Show.
void CPNL_AnalysisParametersCategorical::SetModel(std::shared_ptr<IModel_CAT> model) {
    m_Model = std::move(model);
}

// Has nothing to do, since the handlers write each change to the model when it happens.
void CPNL_AnalysisParametersCategorical::Data_Save() {}

// Turns a radio on directly, or off by lighting its partner, which is looked up by window id. A
// radio passed with on false has to be covered by one of the searches below; otherwise it would
// reach the last line unchanged and be switched on. SetValue sends no radio event, so no handler
// runs because of this.
void CPNL_AnalysisParametersCategorical::set_Radio(wxRadioButton* radio, bool on) {
    if (on) {
        radio->SetValue(true);
        return;
    }
    // Switching a radio off works only through another radio of its group.
    for (std::size_t s = 0; s < STRATEGY_COUNT; ++s)
        if (radio == m_RAD_Strategy[s])
            radio = static_cast<wxRadioButton*>(FindWindow(partner_id(enumStrategy(s))));
    for (std::size_t r = 0; r < SHAPE_ROW_COUNT; ++r)
        if (radio == m_RAD_Shape[r])
            radio = static_cast<wxRadioButton*>(FindWindow(SHAPE_ROWS[r].partner_id));
    // The two point sources share one partner, so switching either off leaves neither of them lit.
    if (radio == m_RAD_UseGridPUPP || radio == m_RAD_UsePointsTablePUPP)
        radio = static_cast<wxRadioButton*>(FindWindow(ID_RAD_PUPP_SOURCE_NONE));
    radio->SetValue(true);
}

// Each strategy has a partner of its own from partner_id, so the radios are switched off one by
// one.
void CPNL_AnalysisParametersCategorical::clear_sampling_options() {
    for (enumStrategy s : {ST_NSTD, ST_XUNI, ST_XUPT, ST_XMWA, ST_PUPP, ST_RNOV, ST_RWOV, ST_UNIK})
        set_Radio(m_RAD_Strategy[s], false);
}

// Both arguments are ignored, and the whole page is refreshed. Each instruction from show_page
// names a window id and a kind, and the kind alone decides the cast. A static_cast isn't checked,
// so an id has to belong to a control of the class its kind stands for.
void CPNL_AnalysisParametersCategorical::Data_Show(IUpdateableWND*, int) {
    if (!m_Model)
        return;
    run_Guarded([&] {
        for (SShow const& s : show_page(*m_Model)) {
            wxWindow* window = FindWindow(s.id);
            switch (s.kind) {
            case enumShowKind::CHECK:
                static_cast<wxCheckBox*>(window)->SetValue(s.on);
                break;
            // This kind only lights a radio and doesn't read s.on; the toolkit clears the others
            // of the group.
            case enumShowKind::RADIO_ON:
                static_cast<wxRadioButton*>(window)->SetValue(true);
                break;
            case enumShowKind::LABEL:
                window->SetLabel(s.text);
                break;
            case enumShowKind::FIELD:
                // ChangeValue sends no text event, unlike SetValue, so a refresh isn't taken for
                // typing.
                static_cast<wxTextCtrl*>(window)->ChangeValue(s.text);
                window->SetToolTip(s.tip);
                break;
            case enumShowKind::CHOICE:
                static_cast<wxChoice*>(window)->SetSelection(s.choice);
                break;
            case enumShowKind::PATH:
                static_cast<wxFilePickerCtrl*>(window)->SetPath(s.text);
                break;
            }
        }
        // The sentences change the labels' widths.
        m_ScrolledWindow->FitInside();
        m_ScrolledWindow->Layout();
        // Paints the changed controls at once instead of leaving it to the event loop.
        Update();
    });
}

void CPNL_AnalysisParametersCategorical::OnChange_NEIGHBORHOOD_RULE(wxCommandEvent&) {
    // One radio is enough to tell the two rules apart: false stands for the other one.
    run_Guarded([&] { store_neighbour_rule(*m_Model, m_RAD_4CellRule->GetValue()); });
}

void CPNL_AnalysisParametersCategorical::OnClick_SaveAutomatic(wxCommandEvent&) {
    run_Guarded(
        [&] { m_Model->set_OptionStatus(AUTO_SAVE_RESULTS, m_CHK_SaveAutomatic->GetValue()); });
}

void CPNL_AnalysisParametersCategorical::OnOutBaseName_Changed(wxFileDirPickerEvent&) {
    run_Guarded([&] {
        m_Model->set_StringProperty(OUTPUT_FOLDER_PATH,
                                    m_PICK_OutBaseName->GetPath().ToStdWstring());
    });
}

// Reads all the option boxes and stores them together, so it needn't know which was clicked.
// Position i in states belongs to m_CHK_Option[i], and store_options relies on that order.
void CPNL_AnalysisParametersCategorical::OnClick_OPTION(wxCommandEvent&) {
    run_Guarded([&] {
        std::array<bool, OPTION_COUNT> states{};
        for (std::size_t i = 0; i < OPTION_COUNT; ++i)
            states[i] = m_CHK_Option[i]->GetValue();
        store_options(*m_Model, states);
    });
}

// The clearing covers the chosen radio too, so it has to come before that radio is lit; the other
// way round nothing would stay lit. The model is told last.
void CPNL_AnalysisParametersCategorical::select_Strategy(enumStrategy strategy) {
    run_Guarded([&] {
        clear_sampling_options();
        m_RAD_Strategy[strategy]->SetValue(true);
        select_strategy(*m_Model, strategy);
    });
}

void CPNL_AnalysisParametersCategorical::OnSelect_NSTD(wxCommandEvent&) {
    select_Strategy(ST_NSTD);
}
void CPNL_AnalysisParametersCategorical::OnSelect_XUPT(wxCommandEvent&) {
    select_Strategy(ST_XUPT);
}
void CPNL_AnalysisParametersCategorical::OnSelect_XUNI(wxCommandEvent&) {
    select_Strategy(ST_XUNI);
}
void CPNL_AnalysisParametersCategorical::OnSelect_XMWA(wxCommandEvent&) {
    select_Strategy(ST_XMWA);
}
void CPNL_AnalysisParametersCategorical::OnSelect_PUPP(wxCommandEvent&) {
    select_Strategy(ST_PUPP);
}
void CPNL_AnalysisParametersCategorical::OnSelect_RNOV(wxCommandEvent&) {
    select_Strategy(ST_RNOV);
}
void CPNL_AnalysisParametersCategorical::OnSelect_RWOV(wxCommandEvent&) {
    select_Strategy(ST_RWOV);
}
// The cell metrics choice is the strategy ST_UNIK in the tables and in the model calls.
void CPNL_AnalysisParametersCategorical::OnSelect_CellMetrics(wxCommandEvent&) {
    select_Strategy(ST_UNIK);
}

// Value buttons.

void CPNL_AnalysisParametersCategorical::ChangePropertyValue(int parameter, wxString title,
                                                             wxString format, wxControl* label,
                                                             wxString error) {
    // Describes the edit for edit_property_value, which does the asking and storing.
    SValueEdit edit;
    edit.parameter = parameter;
    edit.title = title;
    edit.error_text = error;
    // Runs when a value has been stored and rewrites the label. The value is a double, so the
    // format needs a floating-point conversion: "%.1f m" turns 12.5 into "12.5 m". The captures
    // are references to this call's arguments, so the function mustn't be kept after the call
    // returns.
    edit.on_stored = [&](double value) { label->SetLabel(wxString::Format(format, value)); };
    edit_property_value(this, *m_Model, edit);
    Update();
}

// The row indexes both VALUE_ROWS and m_ValueLabel, so the two have to keep the order of
// enumValueRow. The table holds untranslated texts, which are translated here at the time of use.
void CPNL_AnalysisParametersCategorical::change_Row(enumValueRow row) {
    run_Guarded([&] {
        SValueRow const& r = VALUE_ROWS[row];
        ChangePropertyValue(r.parameter, wxGetTranslation(r.title), wxGetTranslation(r.edited),
                            m_ValueLabel[row], wxGetTranslation(r.error));
    });
}

// Defines one member function for each value button, differing only in the row, so that every
// button has a handler of its own to bind.
#define QTR_VALUE_HANDLER(handler, row)                                                            \
    void CPNL_AnalysisParametersCategorical::handler(wxCommandEvent&) {                            \
        change_Row(row);                                                                           \
    }
// This line, for example, makes OnChange_SideLengthXUNI call change_Row(VB_XUNI_SIDE_LENGTH),
// which edits that row's parameter and rewrites that row's label. A new button needs a row in the
// table, a label and a line here.
QTR_VALUE_HANDLER(OnChange_SideLengthXUNI, VB_XUNI_SIDE_LENGTH)
QTR_VALUE_HANDLER(OnChange_MaxBorderXUNI, VB_XUNI_MAX_BORDER)
QTR_VALUE_HANDLER(OnChange_CircleRadiusXMWA, VB_XMWA_CIRCLE_RADIUS)
QTR_VALUE_HANDLER(OnChange_SquareSideXMWA, VB_XMWA_SQUARE_SIDE)
QTR_VALUE_HANDLER(OnChange_HexagonRadiusXMWA, VB_XMWA_HEXAGON_RADIUS)
QTR_VALUE_HANDLER(OnChange_MaxBorderXMWA, VB_XMWA_MAX_BORDER)
QTR_VALUE_HANDLER(OnChange_CircleRadiusPUPP, VB_PUPP_CIRCLE_RADIUS)
QTR_VALUE_HANDLER(OnChange_SquareSidePUPP, VB_PUPP_SQUARE_SIDE)
QTR_VALUE_HANDLER(OnChange_HexagonRadiusPUPP, VB_PUPP_HEXAGON_RADIUS)
QTR_VALUE_HANDLER(OnChange_MaxBorderPUPP, VB_PUPP_MAX_BORDER)
QTR_VALUE_HANDLER(OnChange_CircleRadiusRNOV, VB_RNOV_CIRCLE_RADIUS)
QTR_VALUE_HANDLER(OnChange_SquareSideRNOV, VB_RNOV_SQUARE_SIDE)
QTR_VALUE_HANDLER(OnChange_SampleCountRNOV, VB_RNOV_SAMPLE_COUNT)
QTR_VALUE_HANDLER(OnChange_MaxBorderRNOV, VB_RNOV_MAX_BORDER)
QTR_VALUE_HANDLER(OnChange_CircleRadiusRWOV, VB_RWOV_CIRCLE_RADIUS)
QTR_VALUE_HANDLER(OnChange_SquareSideRWOV, VB_RWOV_SQUARE_SIDE)
QTR_VALUE_HANDLER(OnChange_SampleCountRWOV, VB_RWOV_SAMPLE_COUNT)
QTR_VALUE_HANDLER(OnChange_MaxBorderRWOV, VB_RWOV_MAX_BORDER)
QTR_VALUE_HANDLER(OnChange_UniformSampleBandwidth, VB_UNIK_BANDWIDTH)
QTR_VALUE_HANDLER(OnChange_UniformSamplingIntensityPercent, VB_UNIK_PERCENTAGE)
QTR_VALUE_HANDLER(OnChange_UniformSamplingIntensityCount, VB_UNIK_CELL_DISTANCE)
#undef QTR_VALUE_HANDLER

// Radios of the shape-radio rule.

void CPNL_AnalysisParametersCategorical::set_IntegerProperty(int parameter, wxRadioButton* radio,
                                                             int value) {
    // The radio follows the answer of apply_radio_value and not the click: on false it is switched
    // off again through its partner.
    set_Radio(radio, apply_radio_value(*m_Model, parameter, value));
}

// One row gives the parameter, the value to store and the radio, so m_RAD_Shape has to keep the
// order of SHAPE_ROWS. The search in set_Radio depends on the same order.
void CPNL_AnalysisParametersCategorical::shape_Row(enumShapeRow row) {
    run_Guarded([&] {
        set_IntegerProperty(SHAPE_ROWS[row].parameter, m_RAD_Shape[row], SHAPE_ROWS[row].value);
    });
}

// Works like the value handlers, but for radios. The last two lines of the list aren't shapes: the
// choice between percent and count follows the same rule of one value for each radio.
#define QTR_SHAPE_HANDLER(handler, row)                                                            \
    void CPNL_AnalysisParametersCategorical::handler(wxCommandEvent&) {                            \
        shape_Row(row);                                                                            \
    }
QTR_SHAPE_HANDLER(OnRAD_XMWA_ROUNDSelected, SR_XMWA_ROUND)
QTR_SHAPE_HANDLER(OnRAD_XMWA_SQUARESelected, SR_XMWA_SQUARE)
QTR_SHAPE_HANDLER(OnRAD_XMWA_HEXAGONSelected, SR_XMWA_HEXAGON)
QTR_SHAPE_HANDLER(OnRAD_PUPP_ROUNDSelected, SR_PUPP_ROUND)
QTR_SHAPE_HANDLER(OnRAD_PUPP_SQUARESelected, SR_PUPP_SQUARE)
QTR_SHAPE_HANDLER(OnRAD_PUPP_HEXAGONSelected, SR_PUPP_HEXAGON)
QTR_SHAPE_HANDLER(OnRAD_RNOV_ROUNDSelected, SR_RNOV_ROUND)
QTR_SHAPE_HANDLER(OnRAD_RNOV_SQUARESelected, SR_RNOV_SQUARE)
QTR_SHAPE_HANDLER(OnRAD_RWOV_ROUNDSelected, SR_RWOV_ROUND)
QTR_SHAPE_HANDLER(OnRAD_RWOV_SQUARESelected, SR_RWOV_SQUARE)
QTR_SHAPE_HANDLER(OnSelect_UniformSamplingIntensityPercent, SR_INTENSITY_PERCENT)
QTR_SHAPE_HANDLER(OnSelect_UniformSamplingIntensityCount, SR_INTENSITY_COUNT)
#undef QTR_SHAPE_HANDLER

// Tiles, points and their sources.

void CPNL_AnalysisParametersCategorical::ShowINFO_GridXUPT() {
    show_batch_line(m_LBL_XUPT_GridPath, m_Model->get_StringProperty(XUPT_GRID_INFO, 0));
}

// When the chooser returns false the label is left alone; otherwise the text is read back from the
// model.
void CPNL_AnalysisParametersCategorical::OnChange_GridXUPT(wxCommandEvent&) {
    run_Guarded([&] {
        if (choose_grid(*m_Model, XUPT_GRID_INFO))
            ShowINFO_GridXUPT();
    });
}

// The result of select_point_source is taken as "the grid is the source", so it sets the grid
// radio as it is.
void CPNL_AnalysisParametersCategorical::Select_UseGridPUPP() {
    set_Radio(m_RAD_UseGridPUPP, select_point_source(*m_Model, true));
}

// Asks for the table with false. The result still speaks of the grid, so it is negated: false
// lights the table radio, and true switches it off.
void CPNL_AnalysisParametersCategorical::Select_UsePointsTablePUPP() {
    set_Radio(m_RAD_UsePointsTablePUPP, !select_point_source(*m_Model, false));
}

void CPNL_AnalysisParametersCategorical::ShowINFO_GridPUPP() {
    show_batch_line(m_LBL_PUPP_GridPath, m_Model->get_StringProperty(PUPP_GRID_INFO, 0));
}

void CPNL_AnalysisParametersCategorical::ShowINFO_TablePUPP() {
    show_path(m_LBL_PUPP_TablePath, m_Model->get_StringProperty(PUPP_TABLE_PATH, 0));
}

void CPNL_AnalysisParametersCategorical::OnRAD_UseGridPUPPSelected(wxCommandEvent&) {
    run_Guarded([&] { Select_UseGridPUPP(); });
}

void CPNL_AnalysisParametersCategorical::OnRAD_UsePointsTablePUPPSelected(wxCommandEvent&) {
    run_Guarded([&] { Select_UsePointsTablePUPP(); });
}

// Choosing a grid also makes it the point source, as a click on its radio would. If the chooser
// returns false, both label and source stay as they were.
void CPNL_AnalysisParametersCategorical::OnChange_GridPUPP(wxCommandEvent&) {
    run_Guarded([&] {
        if (!choose_grid(*m_Model, PUPP_GRID_INFO))
            return;
        ShowINFO_GridPUPP();
        Select_UseGridPUPP();
    });
}

// The counterpart for a table: the braces give the parameter to store under, the dialog's title
// and the file filter, and a chosen file makes the table the source.
void CPNL_AnalysisParametersCategorical::OnChange_TablePUPP(wxCommandEvent&) {
    run_Guarded([&] {
        if (!choose_table_file(*m_Model, {PUPP_TABLE_PATH, _("Pick a point table"), POINT_TABLES}))
            return;
        ShowINFO_TablePUPP();
        Select_UsePointsTablePUPP();
    });
}

// The cell-based box.

void CPNL_AnalysisParametersCategorical::OnChange_KernelFUNCTION(wxCommandEvent&) {
    // The helper gets the selected text and not its position, so the wording of the entries
    // matters and their order doesn't. With nothing selected the text is empty.
    run_Guarded([&] { store_kernel_function(*m_Model, m_DROP_KernelShape->GetStringSelection()); });
}

void CPNL_AnalysisParametersCategorical::OnChange_KernelTYPE(wxCommandEvent&) {
    run_Guarded([&] { store_kernel_type(*m_Model, m_DROP_KernelType->GetStringSelection()); });
}

// This handler and the next pass the state of both radios, so the result doesn't depend on which
// of them was clicked.
void CPNL_AnalysisParametersCategorical::OnSelect_ResistanceTABLE(wxCommandEvent&) {
    run_Guarded([&] {
        store_resistance(*m_Model, m_RAD_ResistanceTable->GetValue(),
                         m_RAD_ResistanceGrid->GetValue());
    });
}

void CPNL_AnalysisParametersCategorical::OnSelect_ResistanceGRID(wxCommandEvent&) {
    run_Guarded([&] {
        store_resistance(*m_Model, m_RAD_ResistanceTable->GetValue(),
                         m_RAD_ResistanceGrid->GetValue());
    });
}

void CPNL_AnalysisParametersCategorical::ShowINFO_ResistanceTableUNIK() {
    show_whole(m_EDT_ResistanceTable,
               m_Model->get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 0));
}

void CPNL_AnalysisParametersCategorical::ShowINFO_ResistanceGridUNIK() {
    show_batch_line(m_EDT_ResistanceGrid,
                    m_Model->get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, 0));
}

// Picking a file only updates its field. Unlike the PUPP choosers, it leaves the choice between
// table and grid to the radios.
void CPNL_AnalysisParametersCategorical::OnBTN_Pick_ResistanceTABLE(wxCommandEvent&) {
    run_Guarded([&] {
        if (choose_table_file(*m_Model, {XCELL_CONNECTEDNESS_RESISTANCE_TABLE,
                                         _("Pick a resistance table"), DATA_TABLES}))
            ShowINFO_ResistanceTableUNIK();
    });
}

// The grid has a parameter of its own, so picking one doesn't replace the stored table path.
void CPNL_AnalysisParametersCategorical::OnBTN_Pick_ResistanceGRID(wxCommandEvent&) {
    run_Guarded([&] {
        if (choose_grid(*m_Model, XCELL_CONNECTEDNESS_RESISTANCE_GRID))
            ShowINFO_ResistanceGridUNIK();
    });
}

} // namespace qtr
