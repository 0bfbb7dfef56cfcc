/*
 * Builds the page on which the user manages the layer batch and the common tables, and links its
 * controls to the model. The base class makes the controls and holds the event table, while the
 * derived class carries out the actions. SetModel has to come before Data_Show, which fills the
 * pickers and goes on through RefreshLayerList to SetDependants and RefreshLayerDetails. Handlers
 * that change the model write to it first and then run one of these refresh steps, so the controls
 * are set from the model. List rows carry the layer's batch position as item data, and actions on
 * a selected layer go by that number.
 */
#include "qtr_gui/panels/inputs_page.h"

#include "qtr_gui/panels/inputs_logic.h"
#include "qtr_gui/panels/page_guard.h"
#include "qtr_gui/panels/value_edit.h"

#include "qtr_gui/dialogs/dlg_select_input_layer.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

using namespace qtr;

// The event table below finds a handler by control id, so each id in it must be the one
// CreateControls gives to the control; otherwise the event reaches no handler here.
wxIMPLEMENT_DYNAMIC_CLASS(CPNL_InputsCategoricalBASE, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CPNL_InputsCategoricalBASE, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_LIST_INPUTS, CPNL_InputsCategoricalBASE::OnInputSelected)
    EVT_BUTTON(ID_BTN_ADD_INPUT, CPNL_InputsCategoricalBASE::OnAddInputClick)
    EVT_BUTTON(ID_BTN_EDIT_INPUT, CPNL_InputsCategoricalBASE::OnEditInputClick)
    EVT_BUTTON(ID_BTN_REMOVE_INPUT, CPNL_InputsCategoricalBASE::OnRemoveInputClick)
    EVT_BUTTON(ID_BTN_REMOVE_ALL_INPUT, CPNL_InputsCategoricalBASE::OnRemoveAllInputClick)
    EVT_BUTTON(ID_BTN_BATCH_SAVE, CPNL_InputsCategoricalBASE::OnSaveBatchClick)
    EVT_BUTTON(ID_BTN_BATCH_LOAD, CPNL_InputsCategoricalBASE::OnLoadBatchClick)
    EVT_FILEPICKER_CHANGED(ID_PICK_FILE_CLASS_DESCRIPTORS, CPNL_InputsCategoricalBASE::OnPICKFILE_CLASS_DESCRIPTORS)
    EVT_BUTTON(ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE, CPNL_InputsCategoricalBASE::OnClearTable_ClassDescriptors)
    EVT_FILEPICKER_CHANGED(ID_PICK_FILE_EDGE_DEPTH, CPNL_InputsCategoricalBASE::OnPICKFILE_EDGE_DEPTH)
    EVT_BUTTON(ID_BTN_CLEAR_EDGE_DEPTH_TABLE, CPNL_InputsCategoricalBASE::OnClearTable_EdgeDepth)
    EVT_CHECKBOX(ID_CHK_USE_FIXED_DEPTH_VALUE, CPNL_InputsCategoricalBASE::OnCHK_USE_FIXED_DEPTH_VALUE_Click)
    EVT_BUTTON(ID_BTN_FIXED_EDGE_DEPTH_CHANGE, CPNL_InputsCategoricalBASE::OnBTN_FixedEdgeDepthChangeClick)
    EVT_FILEPICKER_CHANGED(ID_PICK_FILE_EDGE_CONTRAST, CPNL_InputsCategoricalBASE::OnPICKFILE_EDGE_CONTRAST)
    EVT_BUTTON(ID_BTN_CLEAR_EDGE_CONTRAST_TABLE, CPNL_InputsCategoricalBASE::OnClearTable_EdgeContrast)
    EVT_FILEPICKER_CHANGED(ID_PICK_FILE_SIMILARITY, CPNL_InputsCategoricalBASE::OnPICKFILE_SIMILARITY)
    EVT_BUTTON(ID_BTN_CLEAR_SIMILARITY_TABLE, CPNL_InputsCategoricalBASE::OnClearTable_Similarity)
wxEND_EVENT_TABLE()
    // clang-format on

    bool CPNL_InputsCategoricalBASE::Create(wxWindow* parent, wxWindowID id, wxPoint const& pos,
                                            wxSize const& size, long style) {
    // The panel's own window has to exist before CreateControls, which makes its controls as
    // descendants of it.
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName("ID_CPNL_INPUTS");
    Centre();
    return true;
}

// Clears the control pointers so that none holds a random address before CreateControls fills it.
void CPNL_InputsCategoricalBASE::Init() {
    m_ListInputs = nullptr;
    m_FileType = m_RowCount = m_ColCount = m_CellSize = nullptr;
    m_BackgroundValue = m_Band = m_NoDataValue = nullptr;
    m_BtnAdd = m_BtnEdit = m_BtnRemove = m_BtnRemoveAll = m_BtnBatchSave = m_BtnBatchLoad = nullptr;
    // The 4 is the size of TABLE_ROWS, whose index the pickers and the clear buttons share.
    for (std::size_t i = 0; i < 4; ++i) {
        m_Pickers[i] = nullptr;
        m_ClearButtons[i] = nullptr;
    }
    m_ChkFixedDepth = nullptr;
    m_TxtFixedDepth = nullptr;
    m_BtnFixedDepth = nullptr;
}

namespace {

// The parent window deletes its children, so callers must not delete the returned control. The
// same holds for make_Button.
wxStaticText* static_Text(wxWindow* parent, wxString const& text) {
    return new wxStaticText(parent, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, 0,
                            "wxID_STATIC");
}

wxButton* make_Button(wxWindow* parent, int id, wxString const& label, char const* name,
                      long style = 0) {
    return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, style,
                        wxDefaultValidator, name);
}

} // namespace

// Builds the page from top to bottom: the layer list with its details and buttons, then the common
// tables. The flexible grids fill their cells in the order of the Add calls, so moving a call
// moves the control.
void CPNL_InputsCategoricalBASE::CreateControls() {
    SetName("ID_CPNL_INPUTS");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(top);

    // The controls are children of this scrolled window, not of the page itself. Their command
    // events still travel up through the parents to the page's event table, and fit_Contents
    // relies on the list having this window as its direct parent.
    auto* scrolled =
        new wxScrolledWindow(this, ID_SCROLLEDWINDOW2, wxDefaultPosition, wxDefaultSize,
                             wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "ID_SCROLLEDWINDOW2");
    // Scrolls in steps of one pixel. Without a scroll rate the window would show no scrollbars.
    scrolled->SetScrollRate(1, 1);
    // The page takes what its notebook gives it and scrolls the rest into view.
    scrolled->SetMinSize(wxSize(50, 50));
    top->Add(scrolled, 1, wxGROW | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    scrolled->SetSizer(column);

    // Batch management.
    auto* batch = new wxStaticBoxSizer(new wxStaticBox(scrolled, wxID_ANY, _("Batch management")),
                                       wxHORIZONTAL);
    column->Add(batch, 0, wxGROW | wxALL, 5);
    m_ListInputs = new wxListCtrl(scrolled, ID_LIST_INPUTS, wxDefaultPosition, wxSize(-1, 300),
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_ALIGN_LEFT,
                                  wxDefaultValidator, "ID_LIST_INPUTS");
    // The list takes the width the details and buttons leave, but stays wide enough for a
    // file name.
    m_ListInputs->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(80, -1)).x, 300));
    // Proportion 1 gives the list the spare width, while the column to its right, added with 0,
    // keeps the width it needs.
    batch->Add(m_ListInputs, 1, wxGROW | wxALL, 5);
    // Its one column spans the list, however wide the pane.
    m_ListInputs->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // The column is inserted only by the first RefreshLayerList, and size events can arrive
        // before that.
        if (m_ListInputs->GetColumnCount() > 0)
            m_ListInputs->SetColumnWidth(0, m_ListInputs->GetClientSize().x);
        // Lets the list's own size handling run as well, which arranges its inner parts.
        event.Skip();
    });

    auto* right = new wxBoxSizer(wxVERTICAL);
    batch->Add(right, 0, wxGROW | wxALL, 5);
    auto* details = new wxFlexGridSizer(0, 3, 0, 0);
    details->AddGrowableCol(2);
    right->Add(details, 1, wxGROW | wxALL, 0);
    // Each row holds the address of a member pointer, so the loop below can create the text and
    // store it in the right member. The labels stay untranslated here and are translated as they
    // are used.
    struct {
        char const* label;
        int id;
        char const* name;
        wxStaticText** value;
    } const rows[] = {
        {"File type", wxID_FILE_TYPE_NAME, "wxID_FILE_TYPE_NAME", &m_FileType},
        {"Row count", wxID_FILE_ROW_COUNT, "wxID_FILE_ROW_COUNT", &m_RowCount},
        {"Column count", wxID_FILE_COL_COUNT, "wxID_FILE_COL_COUNT", &m_ColCount},
        {"Cell size", wxID_FILE_CELL_SIZE, "wxID_FILE_CELL_SIZE", &m_CellSize},
        {"Background value", wxID_FILE_BACKGROUND_VALUE, "wxID_FILE_BACKGROUND_VALUE",
         &m_BackgroundValue},
        {"Band", wxID_BAND_ID, "wxID_BAND_ID", &m_Band},
        {"No data value", wxID_NO_DATA_VALUE, "wxID_NO_DATA_VALUE", &m_NoDataValue},
    };
    // Each pass adds three cells (label, colon, value) to match the three columns of the sizer.
    // The seven rows make 21 cells.
    for (auto const& row : rows) {
        details->Add(static_Text(scrolled, wxGetTranslation(row.label)), 0,
                     wxALIGN_CENTER_VERTICAL | wxALL, 0);
        details->Add(static_Text(scrolled, ":"), 0,
                     wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
        *row.value = new wxStaticText(scrolled, row.id, "- - -", wxDefaultPosition, wxDefaultSize,
                                      0, row.name);
        details->Add(*row.value, 0, wxGROW | wxALL, 0);
    }

    struct {
        int id;
        char const* label;
        char const* name;
        wxButton** button;
    } const buttons[] = {
        {ID_BTN_ADD_INPUT, "Add layer...", "ID_BTN_ADD_INPUT", &m_BtnAdd},
        {ID_BTN_EDIT_INPUT, "Edit layer info...", "ID_BTN_EDIT_INPUT", &m_BtnEdit},
        {ID_BTN_REMOVE_INPUT, "Remove layer", "ID_BTN_REMOVE_INPUT", &m_BtnRemove},
        {ID_BTN_REMOVE_ALL_INPUT, "Remove all layers", "ID_BTN_REMOVE_ALL_INPUT", &m_BtnRemoveAll},
        {ID_BTN_BATCH_SAVE, "Export batch", "ID_BTN_BATCH_SAVE", &m_BtnBatchSave},
        {ID_BTN_BATCH_LOAD, "Import batch", "ID_BTN_BATCH_LOAD", &m_BtnBatchLoad},
    };
    for (auto const& b : buttons) {
        *b.button = make_Button(scrolled, b.id, wxGetTranslation(b.label), b.name);
        right->Add(*b.button, 0, wxGROW | wxALL, 5);
    }

    // Common tables.
    auto* tables =
        new wxStaticBoxSizer(new wxStaticBox(scrolled, wxID_ANY, _("Common tables")), wxVERTICAL);
    column->Add(tables, 0, wxGROW | wxALL, 5);
    // Three columns: label, picker and clear button. Every row must add exactly three cells, or
    // the rows after it slip sideways.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(2);
    tables->Add(grid, 0, wxGROW | wxALL, 0);
    // Adds one table row of three cells. The index picks the description in TABLE_ROWS and also
    // the slot for the new picker and button, so pick_Table and clear_Table can later use the same
    // number for all of them.
    auto const add_Table = [&](std::size_t i) {
        STableRow const& row = TABLE_ROWS[i];
        grid->Add(static_Text(scrolled, wxGetTranslation(row.label)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 5);
        m_Pickers[i] = new wxFilePickerCtrl(scrolled, row.picker_id, "", "", row.wildcard,
                                            wxDefaultPosition, wxDefaultSize,
                                            wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_CHANGE_DIR,
                                            wxDefaultValidator, row.picker_name);
        grid->Add(m_Pickers[i], 1, wxGROW | wxALL, 5);
        m_ClearButtons[i] = make_Button(scrolled, row.clear_id, "X", row.clear_name, wxBU_EXACTFIT);
        grid->Add(m_ClearButtons[i], 0, wxALL, 5);
    };
    add_Table(TABLE_CLASS_DESCRIPTORS);
    add_Table(TABLE_EDGE_DEPTH);

    // The fixed depth row has no label and no clear button, so a spacer stands in for each. The
    // two tables above fill cells 0 to 5 and this row fills 6 to 8; without a spacer the "Edge
    // contrast" label would not start in the first column.
    grid->Add(5, 5, 0, wxALL, 5);
    auto* fixed = new wxBoxSizer(wxHORIZONTAL);
    grid->Add(fixed, 0, wxALL, 5);
    m_ChkFixedDepth = new wxCheckBox(scrolled, ID_CHK_USE_FIXED_DEPTH_VALUE, _("Use fixed depth"),
                                     wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                     "ID_CHK_USE_FIXED_DEPTH_VALUE");
    m_ChkFixedDepth->SetValue(false);
    fixed->Add(m_ChkFixedDepth, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Read-only, as the figure is changed through the "..." button and its editor, not by typing
    // here.
    m_TxtFixedDepth =
        new wxTextCtrl(scrolled, ID_TXT_FIXED_DEPTH_VALUE, "", wxDefaultPosition, wxSize(60, -1),
                       wxTE_READONLY, wxDefaultValidator, "ID_TXT_FIXED_DEPTH_VALUE");
    fixed->Add(m_TxtFixedDepth, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_BtnFixedDepth = make_Button(scrolled, ID_BTN_FIXED_EDGE_DEPTH_CHANGE, "...",
                                  "ID_BTN_FIXED_EDGE_DEPTH_CHANGE", wxBU_EXACTFIT);
    fixed->Add(m_BtnFixedDepth, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(5, 5, 0, wxALL, 5);

    add_Table(TABLE_EDGE_CONTRAST);
    add_Table(TABLE_SIMILARITY);
}

namespace qtr {

// Both arguments are ignored, so each call reloads everything whatever the update code. The model
// must have been set, as it is used here without a check.
void CPNL_InputsCategorical::Data_Show(IUpdateableWND*, int) {
    for (std::size_t i : TABLE_SHOW_ORDER)
        m_Pickers[i]->SetPath(m_Model->get_StringProperty(TABLE_ROWS[i].setting, 5));
    RefreshLayerList();
}

// Empty because the handlers write each change to the model as it is made, which leaves nothing to
// collect later.
void CPNL_InputsCategorical::Data_Save() {}

// Shares ownership of the model and leaves the controls as they are; they follow at the next
// Data_Show.
void CPNL_InputsCategorical::SetModel(std::shared_ptr<IModel_CAT> model) {
    m_Model = std::move(model);
}

// Rebuilds the list from the batch instead of patching single rows, so it fits after an add, an
// edit, a removal or an import. The selection is lost in the process.
void CPNL_InputsCategorical::RefreshLayerList() {
    auto const batch = m_Model->get_GrdBatch();
    // True on the first call only, since DeleteAllItems below removes the rows but keeps the
    // column.
    if (m_ListInputs->GetColumnCount() == 0) {
        m_ListInputs->InsertColumn(0, _("Layers"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
        m_ListInputs->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    }
    m_ListInputs->DeleteAllItems();
    for (int i = batch->idx_bgn(); i < batch->idx_end(); ++i) {
        auto const layer = batch->get_Layer(i);
        // A missing layer or name still gets a row, with an empty text, so that its position in
        // the batch can be selected.
        wchar_t const* name = layer ? layer->get_NameEXTERNAL() : nullptr;
        long const row = m_ListInputs->InsertItem(i, layer_ListName(name ? name : L""));
        if (row != -1)
            m_ListInputs->SetItemData(row, i);
    }
    // Wide enough for the longest name, within reason; the pane's width beyond that.
    int widest = 0;
    for (long row = 0; row < m_ListInputs->GetItemCount(); ++row)
        widest = std::max(widest, m_ListInputs->GetTextExtent(m_ListInputs->GetItemText(row)).x);
    int const least = ConvertDialogToPixels(wxSize(80, -1)).x;
    // The 30 pixels are room beside the text, and the result stays between one and two times the
    // least width. With a least width of 160, a widest name of 50 gives 160, one of 200 gives 230,
    // and one of 400 is held at 320.
    m_ListInputs->SetMinSize(wxSize(std::min(std::max(least, widest + 30), 2 * least), 300));
    fit_Contents();
    // Has to follow fit_Contents, because the layout may change the client width that is read
    // here.
    m_ListInputs->SetColumnWidth(0, m_ListInputs->GetClientSize().x);
    // The list is refreshed many times but the handler must be bound once, or every refresh would
    // add another one.
    if (!m_LayerTipsBound) {
        // The list shows file names; the whole path comes up over the row.
        m_LayerTipsBound = true;
        // The rows are a window of their own below the header, and take the pointer.
        wxWindow* rows = m_ListInputs;
        // Where the list has no child of this class, the list itself takes the pointer and stays
        // the target.
        for (wxWindow* child : m_ListInputs->GetChildren())
            if (wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow")
                rows = child;
        rows->Bind(wxEVT_MOTION, [this, rows](wxMouseEvent& event) {
            int flags = 0;
            long const row = m_ListInputs->HitTest(event.GetPosition(), flags);
            wxString const tip = row == -1 ? wxString() : layer_Path(row);
            // The tip is touched only when its text changes, not at every small move of the
            // pointer within a row.
            if (tip != rows->GetToolTipText()) {
                if (tip.empty())
                    rows->UnsetToolTip();
                else
                    rows->SetToolTip(tip);
            }
            // Passes the movement on, so the list's own mouse handling goes on working.
            event.Skip();
        });
    }
    // The new rows are unselected, so this turns the edit and remove buttons off and sets the
    // details back to dashes.
    SetDependants();
}

// Gives the full path behind a row, or an empty text when there is none. The range check matters
// because the batch may have changed since the rows were filled, which leaves an old position in
// the item data.
wxString CPNL_InputsCategorical::layer_Path(long row) const {
    auto const batch = m_Model->get_GrdBatch();
    int const at = static_cast<int>(m_ListInputs->GetItemData(row));
    auto const layer =
        at >= batch->idx_bgn() && at < batch->idx_end() ? batch->get_Layer(at) : nullptr;
    wchar_t const* name = layer ? layer->get_NameEXTERNAL() : nullptr;
    return name ? wxString(name) : wxString();
}

void CPNL_InputsCategorical::fit_Contents() {
    // The cast holds because CreateControls makes the list a direct child of the scrolled window.
    auto* scrolled = static_cast<wxScrolledWindow*>(m_ListInputs->GetParent());
    // Recomputes the scrollable area from what the contents need now, then places the controls in
    // it. Needed after each change of a text or a minimum size, or the scroll range would keep the
    // old extent.
    scrolled->FitInside();
    scrolled->Layout();
}

int CPNL_InputsCategorical::selected_Position() const {
    // Starting at -1 searches from the first row. The list allows a single selection, so the first
    // hit is the only one.
    long const row = m_ListInputs->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row == -1 ? -1 : static_cast<int>(m_ListInputs->GetItemData(row));
}

// Brings buttons, details and the fixed depth controls in line with the selection and the model.
// It only reads the model, so it can be called after any change, and it runs after a list refresh,
// a new selection, a click on the check box and a stored depth.
void CPNL_InputsCategorical::SetDependants() {
    bool const selected = selected_Position() != -1;
    m_BtnEdit->Enable(selected);
    m_BtnRemove->Enable(selected);
    bool const any = m_ListInputs->GetItemCount() > 0;
    m_BtnRemoveAll->Enable(any);
    m_BtnBatchSave->Enable(any);
    RefreshLayerDetails();

    // The fixed value and the edge depth table are alternatives: with the option on, the value and
    // its button are enabled and the picker is disabled, and the other way round. The table's path
    // stays stored meanwhile.
    bool const fixed = m_Model->get_OptionStatus(pclEDGE_DEPTH_FIXED_USE, 5);
    double const value = m_Model->get_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 5);
    m_BtnFixedDepth->Enable(fixed);
    // Setting the box from code sends no check box event, so this does not run the click handler
    // again.
    m_ChkFixedDepth->SetValue(fixed);
    m_Pickers[TABLE_EDGE_DEPTH]->Enable(!fixed);
    m_TxtFixedDepth->Enable(fixed);
    wxString const depth = fixed_DepthText(value);
    // ChangeValue sends no text event, unlike SetValue.
    m_TxtFixedDepth->ChangeValue(depth);
    // Wide enough for its text (a figure or "Not set"), never narrower than it was made.
    int const wanted =
        m_TxtFixedDepth->GetSizeFromTextSize(m_TxtFixedDepth->GetTextExtent(depth + "0")).x;
    // The measured text has an extra "0" as a margin of one digit. A wanted width of 48 stays at
    // 60, while 95 gives 95; the -1 leaves the height to the control.
    m_TxtFixedDepth->SetMinSize(wxSize(std::max(60, wanted), -1));
    fit_Contents();
}

void CPNL_InputsCategorical::RefreshLayerDetails() {
    int const at = selected_Position();
    auto const batch = m_Model->get_GrdBatch();
    std::shared_ptr<ILayer_INFO<int>> layer;
    // A position outside the batch leaves the layer null, and layer_Details then returns dashes
    // for every line.
    if (at >= batch->idx_bgn() && at < batch->idx_end())
        layer = batch->get_Layer(at);
    auto const texts = layer_Details(layer.get());
    // Must list the labels in the order in which layer_Details returns its texts, as the loop
    // pairs them by index.
    wxStaticText* const values[] = {m_FileType,        m_RowCount, m_ColCount,   m_CellSize,
                                    m_BackgroundValue, m_Band,     m_NoDataValue};
    for (std::size_t i = 0; i < texts.size(); ++i)
        values[i]->SetLabel(texts[i]);
    // The details take the width of their texts.
    fit_Contents();
}

void CPNL_InputsCategorical::OnInputSelected(wxListEvent&) {
    run_Guarded([&] { SetDependants(); });
}

void CPNL_InputsCategorical::OnAddInputClick(wxCommandEvent&) {
    run_Guarded([&] {
        // The empty pointer means there is no layer to start from, whereas OnEditInputClick passes
        // the selected one.
        CDLG_SelectInputLayer dialog(nullptr, std::shared_ptr<ILayer_INFO<int>>());
        // Cancelling leaves the batch and the list, with its selection, as they were.
        if (dialog.ShowModal() != wxID_OK)
            return;
        m_Model->get_GrdBatch()->add_Layer(dialog.m_LayerINFO);
        RefreshLayerList();
    });
}

void CPNL_InputsCategorical::OnEditInputClick(wxCommandEvent&) {
    run_Guarded([&] {
        int const at = selected_Position();
        auto const batch = m_Model->get_GrdBatch();
        // Turns away both a missing selection and a position the batch no longer has.
        if (at < batch->idx_bgn() || at >= batch->idx_end())
            return;
        auto const layer = batch->get_Layer(at);
        if (!layer)
            return;
        CDLG_SelectInputLayer dialog(nullptr, layer);
        if (dialog.ShowModal() != wxID_OK)
            return;
        // Uses the position read before the dialog opened, so the new details go to the layer that
        // was being edited.
        batch->rep_Layer(at, dialog.m_LayerINFO);
        RefreshLayerList();
    });
}

void CPNL_InputsCategorical::OnRemoveInputClick(wxCommandEvent&) {
    run_Guarded([&] {
        int const at = selected_Position();
        if (at == -1)
            return;
        m_Model->get_GrdBatch()->rem_Layer(at);
        // Besides dropping the row, this renews the positions stored in the remaining rows, which
        // later clicks depend on.
        RefreshLayerList();
    });
}

void CPNL_InputsCategorical::OnRemoveAllInputClick(wxCommandEvent&) {
    run_Guarded([&] {
        // Goes through the helper rather than the batch directly, because the helper also marks
        // the document modified.
        remove_AllLayers(*m_Model);
        RefreshLayerList();
    });
}

void CPNL_InputsCategorical::OnSaveBatchClick(wxCommandEvent&) {
    run_Guarded([&] {
        // The dialog asks before an existing file is overwritten. It also changes the program's
        // working directory to that of the chosen file, which affects relative paths used
        // afterwards.
        wxFileDialog dialog(nullptr, _("Pick a target batch file"), "", "",
                            "Quiltran batch files (*.qbt)|*.qbt|All Files (*.*)|*.*",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
        if (dialog.ShowModal() != wxID_OK)
            return;
        export_Batch(*m_Model, chosen_Path(dialog));
    });
}

void CPNL_InputsCategorical::OnLoadBatchClick(wxCommandEvent&) {
    run_Guarded([&] {
        wxFileDialog dialog(nullptr, _("Pick a batch file"), "", "",
                            "Quiltran batch files (*.qbt)|*.qbt|All Files (*.*)|*.*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
        if (dialog.ShowModal() != wxID_OK)
            return;
        import_Batch(*m_Model, chosen_Path(dialog));
        // Runs whether or not the file could be read. After a failed import the list shows the
        // same layers again, but without a selection.
        RefreshLayerList();
    });
}

// Stores the picked path and then reloads all the pickers from the model, so they show what the
// model holds. The row number selects the setting and the picker alike.
void CPNL_InputsCategorical::pick_Table(std::size_t row) {
    run_Guarded([&] {
        m_Model->set_StringProperty(TABLE_ROWS[row].setting,
                                    m_Pickers[row]->GetPath().ToStdWstring());
        Data_Show(nullptr, UPDATE_ALL);
    });
}

// An empty path stands for no table. The picker is not cleared here but by Data_Show, which reads
// the empty setting back.
void CPNL_InputsCategorical::clear_Table(std::size_t row) {
    run_Guarded([&] {
        m_Model->set_StringProperty(TABLE_ROWS[row].setting, std::wstring());
        Data_Show(nullptr, UPDATE_ALL);
    });
}

// This handler and the seven after it differ only in the row they pass on; the shared work is in
// pick_Table and clear_Table.
void CPNL_InputsCategorical::OnPICKFILE_CLASS_DESCRIPTORS(wxFileDirPickerEvent&) {
    pick_Table(TABLE_CLASS_DESCRIPTORS);
}
void CPNL_InputsCategorical::OnClearTable_ClassDescriptors(wxCommandEvent&) {
    clear_Table(TABLE_CLASS_DESCRIPTORS);
}
void CPNL_InputsCategorical::OnPICKFILE_EDGE_DEPTH(wxFileDirPickerEvent&) {
    pick_Table(TABLE_EDGE_DEPTH);
}
void CPNL_InputsCategorical::OnClearTable_EdgeDepth(wxCommandEvent&) {
    clear_Table(TABLE_EDGE_DEPTH);
}
void CPNL_InputsCategorical::OnPICKFILE_EDGE_CONTRAST(wxFileDirPickerEvent&) {
    pick_Table(TABLE_EDGE_CONTRAST);
}
void CPNL_InputsCategorical::OnClearTable_EdgeContrast(wxCommandEvent&) {
    clear_Table(TABLE_EDGE_CONTRAST);
}
void CPNL_InputsCategorical::OnPICKFILE_SIMILARITY(wxFileDirPickerEvent&) {
    pick_Table(TABLE_SIMILARITY);
}
void CPNL_InputsCategorical::OnClearTable_Similarity(wxCommandEvent&) {
    clear_Table(TABLE_SIMILARITY);
}

void CPNL_InputsCategorical::OnCHK_USE_FIXED_DEPTH_VALUE_Click(wxCommandEvent&) {
    run_Guarded([&] {
        // The option must be stored before SetDependants, which sets the check box from the model.
        // In the other order the user's click would be undone on screen.
        m_Model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, m_ChkFixedDepth->GetValue());
        SetDependants();
    });
}

void CPNL_InputsCategorical::OnBTN_FixedEdgeDepthChangeClick(wxCommandEvent&) {
    // The controls are not refreshed here; that is left to the on_stored callback set up in
    // fixed_DepthEdit.
    run_Guarded([&] { edit_property_value(this, *m_Model, fixed_DepthEdit()); });
}

// Describes the edit of the fixed depth for edit_property_value. The callback holds a pointer to
// this page, so the returned object must not be used once the page is gone.
SValueEdit CPNL_InputsCategorical::fixed_DepthEdit() {
    SValueEdit edit;
    edit.parameter = pclEDGE_DEPTH_FIXED_VAL;
    edit.sets_title = false;
    edit.error_text = _("Wrong entry for fixed Edge Depth value: please try again");
    edit.negative = enumNegativePreset::EMPTY;
    // The callback's number is ignored because SetDependants reads the value back from the model
    // and also adjusts the width of the box.
    edit.on_stored = [this](double) { SetDependants(); };
    return edit;
}

} // namespace qtr
