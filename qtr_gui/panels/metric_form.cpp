/*
 * Builds the common skeleton of a metric page: a scrolled window with three selection buttons and,
 * below them, whatever the page's build_Metrics adds. Create makes the panel and runs
 * CreateControls, which calls build_Metrics; the layouts used there call rows_at to find rows and
 * make_Box to fill them. One index serves both the box table and the pointer array, so the two
 * must stay in the same order.
 */
#include "qtr_gui/panels/metric_form.h"

#include <wx/button.h>
#include <wx/intl.h>

namespace qtr {

// The frame is kept by reference and must outlive the form. The pointer array is only stored here:
// in CMetricFormOf it is a member that is set to nulls after this constructor has run.
CMetricForm::CMetricForm(PageFrame const& frame, wxCheckBox** boxes)
    : m_Frame(frame), m_Table(page_boxes(frame.page)), m_BoxPointers(boxes) {}

bool CMetricForm::Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                         long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style, wxPanelNameStr);
    CreateControls();
    SetName(m_Frame.name);
    Centre(wxBOTH);
    if (m_Frame.tips_after_centre)
        SetTooltips();
    return true;
}

void CMetricForm::CreateControls() {
    SetName(m_Frame.name);
    auto* page_sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(page_sizer);

    wxSize scrolled_size = wxDefaultSize;
    // A negative width keeps the default size, and the height is then not read.
    if (m_Frame.scrolled_width >= 0)
        scrolled_size =
            ConvertDialogToPixels(wxSize(m_Frame.scrolled_width, m_Frame.scrolled_height));
    m_Scrolled = new wxScrolledWindow(this, m_Frame.scrolled_id, wxDefaultPosition, scrolled_size,
                                      wxHSCROLL | wxVSCROLL);
    m_Scrolled->SetName(m_Frame.scrolled_name);
    page_sizer->Add(m_Scrolled, 1, wxEXPAND | (m_Frame.scrolled_border > 0 ? wxALL : 0),
                    m_Frame.scrolled_border);
    m_Scrolled->SetScrollbars(1, 1, 0, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_Scrolled->SetSizer(column);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    struct Button {
        int id;
        char const* label;
        char const* name;
    };
    for (Button const& b :
         {Button{m_Frame.select_id, "Select all", "ID_BTN_SELECT_ALL"},
          Button{m_Frame.deselect_id, "De-select all", "ID_BTN_DESELECT_ALL"},
          Button{m_Frame.invert_id, "Invert selection", "ID_BTN_INVERT_SELECTION"}}) {
        auto* button = new wxButton(m_Scrolled, b.id, wxGetTranslation(b.label), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, b.name);
        buttons->Add(button, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }

    build_Metrics(m_Scrolled, column);

    // The page takes whatever its notebook gives it and scrolls the rest into view: no
    // size of the scrolled window, neither the page's own nor its first one, is a minimum.
    m_Scrolled->SetMinSize(wxSize(kLeastScrolledSize, kLeastScrolledSize));
    // Has to follow build_Metrics, because the scrollable area is computed from the finished sizer
    // tree.
    m_Scrolled->FitInside();
    if (!m_Frame.tips_after_centre)
        SetTooltips();
}

wxCheckBox* CMetricForm::make_Box(wxWindow* parent, std::size_t index) {
    MetricBox const& box = *m_Table[index];
    bool const labelled = box.column == BoxColumn::Value || box.column == BoxColumn::Single;
    // A label's "&" is shown as it stands, not taken as a mnemonic.
    wxString const label =
        labelled ? wxControl::EscapeMnemonics(wxGetTranslation(box.label)) : wxString();
    auto* check = new wxCheckBox(parent, box.window_id, label, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, box.name);
    check->SetValue(false);
    // The index must be below the table's size, as neither the table nor this array is checked.
    m_BoxPointers[index] = check;
    return check;
}

// Scans the whole table, so two five-box rows of one place that begin at entries 0 and 5 give {0,
// 5}, and a place without rows gives an empty list.
std::vector<std::size_t> CMetricForm::rows_at(int place) const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < m_Table.size(); ++i)
        if (m_Table[i]->row_start && m_Table[i]->place == place)
            rows.push_back(i);
    return rows;
}

} // namespace qtr
