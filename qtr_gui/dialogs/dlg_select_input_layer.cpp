/*
 * Lets the user pick one integer input layer from a list of data types and edit the values of its
 * dataset. The constructor builds the controls, OnInitDialog fills them from the session's
 * palette, and from then on the palette's selection index says which entry the fields belong to.
 * Show_LayerINFO copies an entry into the fields and Store_LayerINFO copies them back, so the old
 * entry has to be stored before another is shown. OK stores once more, checks the layer and hands
 * out a description through m_LayerINFO. Session and palette are held at file level, shared by all
 * instances, until release_SelectInputLayerState drops them.
 */
#include "qtr_gui/dialogs/dlg_select_input_layer.h"

#include "qtr_gui/dialogs/dialog_buttons.h"

#include "core/services/io_services.h"
#include "core/services/session.h"
#include "io/input_pallette.h"
#include "io/layer_refusal.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include <algorithm>

namespace {

// Kept from one opening to the next, so what the user typed or picked for a data type
// shows again.
std::shared_ptr<qtr::ISession> session;
// Null before the first OnInitDialog, without a session and after the release, so the handlers
// test it before use.
std::shared_ptr<qtr_io::IInputPallette_INT32> input_pallette;

// CreateControls gives these ids to the controls and the event table binds by them, so both places
// have to use the constants.
constexpr int ID_LIST_DATA_TYPE = 10341;
constexpr int ID_BTN_SELECT_DATASET = 10015;

// Finds the palette entry for a selection index. No selection is -1, which the cast to an unsigned
// type would turn into a huge index, so negative values are answered with null first.
std::shared_ptr<qtr_io::InputPallette_ItemINT32> entry(long index) {
    if (!input_pallette || index < 0)
        return nullptr;
    return (*input_pallette)[static_cast<std::uint64_t>(index)];
}

} // namespace

// Creation by class name goes through the default constructor, which leaves the control pointers
// null because CreateControls isn't run there.
wxIMPLEMENT_DYNAMIC_CLASS(CDLG_SelectInputLayerBASE, wxDialog);

// The handlers named here are virtual, so the table reaches the overrides in
// CDLG_SelectInputLayer.
wxBEGIN_EVENT_TABLE(CDLG_SelectInputLayerBASE,
                    wxDialog) EVT_INIT_DIALOG(CDLG_SelectInputLayerBASE::OnInitDialog)
    EVT_LIST_ITEM_SELECTED(ID_LIST_DATA_TYPE, CDLG_SelectInputLayerBASE::OnLISTCTRLDATATYPESelected)
        EVT_BUTTON(ID_BTN_SELECT_DATASET, CDLG_SelectInputLayerBASE::OnBtnPickDatasetClick)
            EVT_BUTTON(wxID_OK, CDLG_SelectInputLayerBASE::OnOkClick) wxEND_EVENT_TABLE()

                CDLG_SelectInputLayerBASE::CDLG_SelectInputLayerBASE(
                    wxWindow* parent, wxWindowID id, wxString const& caption, wxPoint const& pos,
                    wxSize const& size, long style) {
    // Keeps command events of the controls from travelling on to the parent window. It is set
    // before Create, so the window has the style from the start.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_TDLG_SELECTINPUTDATASET"));
    // Fits the window to its controls and makes that the smallest size it can be dragged to, so
    // the size passed in is only a starting value. The sizer exists only after CreateControls.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

// Builds the list on the left and the dataset box with the buttons on the right. The order of
// creation is also the Tab order, so moving a block moves its place on the keyboard path.
void CDLG_SelectInputLayerBASE::CreateControls() {
    SetName(wxT("ID_TDLG_SELECTINPUTDATASET"));
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(main);

    // The box is a sibling of the list it surrounds, and the toolkit wants such a box created
    // before the controls inside it.
    auto* type_box = new wxStaticBox(this, wxID_ANY, _("Data type selection"));
    auto* type_sizer = new wxStaticBoxSizer(type_box, wxVERTICAL);
    // Proportion 1 here against 0 for the right column gives extra width to the list when the
    // dialog is resized.
    main->Add(type_sizer, 1, wxGROW | wxALL, 5);
    m_LIST_DataType = new wxListCtrl(this, ID_LIST_DATA_TYPE, wxDefaultPosition, wxSize(200, 100),
                                     wxLC_REPORT | wxLC_SINGLE_SEL);
    m_LIST_DataType->SetName(wxT("ID_LISTCTRL_DATA_TYPE"));
    type_sizer->Add(m_LIST_DataType, 1, wxGROW | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    main->Add(right, 0, wxLEFT | wxRIGHT, 5);
    m_BOX_Dataset = new wxStaticBox(this, wxID_ANY, _("Dataset selection"));
    auto* dataset = new wxStaticBoxSizer(m_BOX_Dataset, wxVERTICAL);
    right->Add(dataset, 0, wxALL, 5);

    auto* file_row = new wxFlexGridSizer(2, 3, 0, 0);
    dataset->Add(file_row, 0, wxGROW, 5);
    auto* file_label = new wxStaticText(this, wxID_STATIC, _("Dataset name:"));
    file_label->SetName(wxT("wxID_STATIC"));
    file_row->Add(file_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Read-only for the user: a name arrives through Show_LayerINFO, after the driver has let the
    // user choose a dataset.
    m_TXT_DatasetName = new wxTextCtrl(this, 10014, wxEmptyString, wxDefaultPosition,
                                       wxSize(250, -1), wxTE_READONLY);
    m_TXT_DatasetName->SetName(wxT("ID_TXT_DATASET_NAME"));
    file_row->Add(m_TXT_DatasetName, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* browse = new wxButton(this, ID_BTN_SELECT_DATASET, _("..."), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    browse->SetName(wxT("ID_BTN_SELECT_DATASET"));
    file_row->Add(browse, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* line =
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    line->SetName(wxT("wxID_STATIC"));
    dataset->Add(line, 0, wxGROW | wxALL, 5);

    // Four columns hold two pairs of label and field in a row, filled in the order of the calls
    // below. The six pairs make three rows, the first with row count and background value.
    auto* values = new wxFlexGridSizer(0, 4, 0, 0);
    dataset->Add(values, 1, wxGROW | wxALL, 5);
    auto label = [this, values](wxWindowID id, wxString const& text, char const* name) {
        auto* l = new wxStaticText(this, id, text);
        l->SetName(name);
        values->Add(l, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    auto field = [this, values](wxWindowID id, char const* name) {
        auto* f = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(75, -1));
        f->SetName(name);
        values->Add(f, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return f;
    };
    label(10028, _("Row count (y) :"), "ID_LBL_ROW_COUNT");
    m_TXT_RowCount = field(10029, "ID_TXT_ROW_COUNT");
    label(10026, _("Background value :"), "ID_LBL_BACKGROUND_VALUE");
    m_TXT_Background = field(10027, "ID_TEXTCTRL3");
    label(10024, _("Column count (x) :"), "ID_LBL_COL_COUNT");
    m_TXT_ColCount = field(10025, "ID_TEXTCTRL2");
    label(10016, _("Cell size :"), "ID_LBL_CELL_SIZE");
    m_TXT_CellSize = field(10023, "ID_TEXTCTRL1");
    m_TXT_CellSize->SetToolTip(_("Cell size in meters"));
    label(wxID_STATIC, _("Band :"), "wxID_STATIC");
    // The single entry 0 lasts until Show_LayerINFO meets an entry with a description; after that
    // the list is numbered from 1.
    wxString const first_band[] = {wxT("0")};
    m_CHOICE_Band = new wxChoice(this, 10337, wxDefaultPosition, wxSize(75, -1), 1, first_band);
    m_CHOICE_Band->SetName(wxT("ID_CHOICE"));
    values->Add(m_CHOICE_Band, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    label(wxID_STATIC, _("No data value :"), "wxID_STATIC");
    m_TXT_NoData = field(10547, "ID_TEXTCTRL");

    right->Add(qtr::mk_OkCancel(this, &m_BTN_OK, &m_BTN_Cancel), 0,
               wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

namespace qtr {

void release_SelectInputLayerState() {
    // The palette goes first, while the session that handed it out is still held.
    input_pallette.reset();
    session.reset();
}

// A null description is accepted: OnInitDialog then selects no data type, and OK stays disabled
// until one with a file is chosen.
CDLG_SelectInputLayer::CDLG_SelectInputLayer(wxWindow* parent,
                                             std::shared_ptr<ILayer_INFO<int>> description)
    : CDLG_SelectInputLayerBASE(
          parent, 10472, _("Select input dataset"), wxDefaultPosition, wxSize(400, 300),
          wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      m_LayerINFO(std::move(description)) {}

CDLG_SelectInputLayer::~CDLG_SelectInputLayer() {
    m_LayerINFO.reset();
}

void CDLG_SelectInputLayer::OnInitDialog(wxInitDialogEvent&) {
    // The base handler moves validator data into the controls. The validators are attached further
    // down, so their empty strings don't reach the fields here.
    wxInitDialogEvent initial;
    wxWindowBase::OnInitDialog(initial);
    m_LIST_DataType->InsertColumn(0, _("Library"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    m_LIST_DataType->InsertColumn(1, _("Data type"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);

    session = get_Session();
    input_pallette = session ? session->IO_Services()->Get_InputPalletteINT32() : nullptr;
    if (input_pallette) {
        // Drops a selection left from an earlier opening. Only a matching driver below sets it
        // again.
        input_pallette->Set_SelectionIDX(-1);
        for (std::uint64_t i = input_pallette->idx_bgn(); i < input_pallette->idx_end(); ++i) {
            auto item = (*input_pallette)[i];
            if (!item || !item->m_Driver)
                continue;
            wxString const library =
                item->m_LayerINFO ? wxString(item->m_LayerINFO->get_DriverLib()) : wxString();
            long const row = m_LIST_DataType->InsertItem(static_cast<long>(i), library);
            if (row < 0)
                continue;
            wxString const name = item->m_Driver->Name();
            m_LIST_DataType->SetItem(row, 1, name);
            // The driver's ID links the given description to a data type. The entry gets a new
            // description made from it, so edits in the fields don't reach the caller's object. If
            // several entries share the ID, each gets one and the last stays selected.
            if (m_LayerINFO && item->m_Driver->ID() == m_LayerINFO->get_DriverID()) {
                input_pallette->Set_SelectionIDX(static_cast<std::int32_t>(i));
                item->m_LayerINFO = Mk_LayerInfoINT32(m_LayerINFO, false);
            }
            item->m_Label = wxString::Format(_("Input a dataset of type %s [ %s ]"), name, library)
                                .ToStdWstring();
        }
    }
    // Autosizing measures the rows present, so it is done again now that the list is filled.
    m_LIST_DataType->SetColumnWidth(0, wxLIST_AUTOSIZE);
    m_LIST_DataType->SetColumnWidth(1, wxLIST_AUTOSIZE);

    // The validators limit typing to numeric characters. They keep pointers to these strings,
    // which are members so that they live as long as the dialog; Store_LayerINFO reads the
    // controls directly.
    m_TXT_RowCount->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_strRowCount));
    m_TXT_ColCount->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_strColCount));
    m_TXT_Background->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_strBackground));
    m_TXT_CellSize->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_strCellSize));

    Show_LayerINFO(input_pallette ? input_pallette->Get_SelectionIDX() : -1);
    Set_Dependants();
}

// Without an entry or a description the numbers read -1, the cell size -1.000 and the name a
// prompt, while the band list keeps what it had.
void CDLG_SelectInputLayer::Show_LayerINFO(long index) {
    auto item = entry(index);
    if (!item || !item->m_LayerINFO) {
        for (wxTextCtrl* field : {m_TXT_Background, m_TXT_NoData, m_TXT_RowCount, m_TXT_ColCount})
            field->SetValue(wxString::Format(wxT("%d"), -1));
        m_TXT_CellSize->SetValue(wxString::Format(wxT("%.3f"), -1.0));
        m_TXT_DatasetName->SetValue(_("Select a file"));
        return;
    }
    ILayer_INFO<int> const& d = *item->m_LayerINFO;
    m_TXT_Background->SetValue(wxString::Format(wxT("%d"), d.get_BackgroundValue()));
    m_TXT_NoData->SetValue(wxString::Format(wxT("%d"), d.get_NoDataValue()));
    m_TXT_RowCount->SetValue(wxString::Format(wxT("%d"), d.get_RowCount()));
    m_TXT_ColCount->SetValue(wxString::Format(wxT("%d"), d.get_ColCount()));
    m_TXT_CellSize->SetValue(wxString::Format(wxT("%.3f"), d.get_CellSize()));
    m_TXT_DatasetName->SetValue(d.get_NameEXTERNAL() ? d.get_NameEXTERNAL() : L"");
    // Bands count from 1 and list positions from 0. With three bands, band 2 selects position 1,
    // and a stored band 7 is clamped to 3 and selects position 2.
    m_CHOICE_Band->Clear();
    int const count = d.get_BandCount();
    for (int k = 1; k <= count; ++k)
        m_CHOICE_Band->Append(wxString::Format(wxT("%d"), k));
    // A band outside the file's range shows, and is stored, clamped into it.
    if (count >= 1)
        m_CHOICE_Band->SetSelection(std::clamp(d.get_Band(), 1, count) - 1);
}

// Writes the fields into the entry's description, if it has one. A text that isn't wholly a number
// is skipped: "12a" as row count leaves the former count in place.
void CDLG_SelectInputLayer::Store_LayerINFO(long index) {
    auto item = entry(index);
    if (!item || !item->m_LayerINFO)
        return;
    ILayer_INFO<int>& d = *item->m_LayerINFO;
    long number = 0;
    if (m_TXT_Background->GetValue().ToLong(&number, 10))
        d.set_BackgroundValue(static_cast<int>(number));
    if (m_TXT_NoData->GetValue().ToLong(&number, 10))
        d.set_NoDataValue(static_cast<int>(number));
    if (m_TXT_RowCount->GetValue().ToLong(&number, 10))
        d.set_RowCount(static_cast<int>(number));
    if (m_TXT_ColCount->GetValue().ToLong(&number, 10))
        d.set_ColCount(static_cast<int>(number));
    double size = 0.0;
    if (m_TXT_CellSize->GetValue().ToDouble(&size))
        d.set_CellSize(size);
    d.set_NameEXTERNAL(m_TXT_DatasetName->GetValue().wc_str());
    // Turns the list position back into a band number, position 1 into band 2. With nothing
    // selected the position is -1, and band 0 is stored.
    d.set_Band(m_CHOICE_Band->GetSelection() + 1);
}

// Opens for editing the values the selected driver doesn't supply itself. It goes by the palette's
// selection, so a handler that changes the selection has to do so before this call. Without a
// usable entry only OK changes, and the fields keep their state.
void CDLG_SelectInputLayer::Set_Dependants() {
    long const sel = input_pallette ? input_pallette->Get_SelectionIDX() : -1;
    auto item = entry(sel);
    if (!item || !item->m_Driver) {
        m_BTN_OK->Disable();
        return;
    }
    auto const& driver = *item->m_Driver;
    m_TXT_Background->Enable(!driver.Auto_Background());
    m_TXT_NoData->Enable(!driver.Auto_NoData());
    m_TXT_CellSize->Enable(!driver.Auto_CellSize());
    m_TXT_RowCount->Enable(!driver.Auto_RowCount());
    m_TXT_ColCount->Enable(!driver.Auto_ColCount());
    m_CHOICE_Band->Enable(driver.Has_Bands());
    wchar_t const* file = item->m_LayerINFO ? item->m_LayerINFO->get_NameEXTERNAL() : nullptr;
    // A null name and an empty one both keep OK disabled.
    m_BTN_OK->Enable(file && *file);
}

// The fields still hold the previous type's values when this runs. Going from row 0 to row 2
// stores them into entry 0, shows entry 2 and only then moves the selection, which Set_Dependants
// reads.
void CDLG_SelectInputLayer::OnLISTCTRLDATATYPESelected(wxListEvent& event) {
    long const now = event.GetIndex();
    long const before = input_pallette ? input_pallette->Get_SelectionIDX() : -1;
    if (auto item = entry(now))
        m_BOX_Dataset->SetLabel(item->m_Label);
    if (before >= 0)
        Store_LayerINFO(before);
    Show_LayerINFO(now);
    if (input_pallette)
        input_pallette->Set_SelectionIDX(static_cast<std::int32_t>(now));
    Set_Dependants();
}

void CDLG_SelectInputLayer::OnBtnPickDatasetClick(wxCommandEvent&) {
    long const sel = input_pallette ? input_pallette->Get_SelectionIDX() : -1;
    auto item = entry(sel);
    if (item && item->m_Driver) {
        // Stored first, so that the driver works from what the user has typed.
        Store_LayerINFO(sel);
        // The palette came from the session, so an entry here means that session is set too. The
        // result is only tested for a name; the fields are refilled from the palette entry, and
        // without a name they stay as they are.
        auto const chosen = item->m_Driver->Dataset_Select(session->Get_UI(), item->m_LayerINFO);
        if (chosen && chosen->get_NameEXTERNAL() && *chosen->get_NameEXTERNAL())
            Show_LayerINFO(sel);
    }
    Set_Dependants();
}

// Without a selected entry this ends like Cancel and leaves m_LayerINFO null, so a caller should
// read it only after OK.
void CDLG_SelectInputLayer::OnOkClick(wxCommandEvent&) {
    long const sel = input_pallette ? input_pallette->Get_SelectionIDX() : -1;
    auto item = entry(sel);
    if (!item) {
        m_LayerINFO.reset();
        EndModal(wxID_CANCEL);
        return;
    }
    Store_LayerINFO(sel);
    // A layer every run would refuse is refused here, in the run's words, and stays open
    // for a correction.
    if (item->m_Driver && item->m_LayerINFO) {
        // An empty text means the layer is accepted. The check follows the store, so it judges the
        // values on screen.
        std::wstring const refusal = qtr_io::layer_Refusal(*item->m_Driver, *item->m_LayerINFO);
        if (!refusal.empty()) {
            wxMessageBox(refusal, "ERROR", wxOK | wxCENTRE, this);
            return;
        }
    }
    // The palette entry lives on and is edited at later openings, so the caller gets a separate
    // description.
    m_LayerINFO = Mk_LayerInfoINT32(item->m_LayerINFO, false);
    EndModal(wxID_OK);
}

} // namespace qtr
