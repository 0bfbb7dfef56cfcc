#pragma once

// What every metric page's form base shares: the scrolled window with the three
// selection buttons, the check boxes made from the table, and the skip-only handlers
// that the page overrides.

#include "qtr_gui/panels/metric_boxes.h"

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <array>
#include <cstddef>
#include <vector>

namespace qtr {

inline constexpr int kSelectAllId = 10342;
inline constexpr int kDeselectAllId = 10054;
inline constexpr int kInvertSelectionId = 10043;
// The least size of a page's scrolled window, in pixels: below it the page scrolls.
inline constexpr int kLeastScrolledSize = 50;

// The page's own frame data; sizes are dialog units, -1 for none.
struct PageFrame {
    MetricPage page;
    char const* name;
    int scrolled_id;
    char const* scrolled_name;
    int scrolled_width, scrolled_height;
    // The size the scrolled window's contents were laid out for, or -1 for none; the
    // window still shrinks below it and scrolls.
    int min_width, min_height;
    int scrolled_border;
    int select_id, deselect_id, invert_id;
    // Whether Create applies the tool tips after centring, rather than the end of
    // CreateControls.
    bool tips_after_centre;
};

// A frame with the usual selection buttons.
constexpr PageFrame usual_frame(MetricPage page, char const* name, int scrolled_id,
                                char const* scrolled_name, int width, int height, int min_width,
                                int min_height, int border, bool tips_after_centre) {
    return {page,
            name,
            scrolled_id,
            scrolled_name,
            width,
            height,
            min_width,
            min_height,
            border,
            kSelectAllId,
            kDeselectAllId,
            kInvertSelectionId,
            tips_after_centre};
}

class CMetricForm : public wxPanel {
public:
    CMetricForm(PageFrame const& frame, wxCheckBox** boxes);

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, wxPoint const& pos = wxDefaultPosition,
                wxSize const& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    void CreateControls();

    virtual void SetTooltips() {}
    virtual void OnBTN_SELECT_ALLClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_DESELECT_ALLClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_INVERT_SELECTIONClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnANYClick(wxCommandEvent& event) { event.Skip(); }

    static bool ShowToolTips() { return true; }
    // The forms carry no pictures.
    wxBitmap GetBitmapResource(wxString const&) { return wxNullBitmap; }
    wxIcon GetIconResource(wxString const&) { return wxNullIcon; }

    // Makes box `index` of the page's table: its window id and name, its label when it
    // is a value or single box, unticked.
    wxCheckBox* make_Box(wxWindow* parent, std::size_t index);
    // The first box of each row at `place`, in row order.
    std::vector<std::size_t> rows_at(int place) const;

    PageFrame const& m_Frame;
    std::vector<MetricBox const*> const m_Table;
    wxCheckBox** const m_BoxPointers;
    wxScrolledWindow* m_Scrolled = nullptr;

protected:
    // The page's metric area and parameter rows, below the selection buttons.
    virtual void build_Metrics(wxWindow* parent, wxBoxSizer* column) = 0;
};

// A form base's box pointers, in row order.
template <MetricPage P> class CMetricFormOf : public CMetricForm {
public:
    static constexpr MetricPage kPage = P;
    explicit CMetricFormOf(PageFrame const& frame) : CMetricForm(frame, m_Boxes.data()) {}

    std::array<wxCheckBox*, box_count(P)> m_Boxes{};
};

// The selection buttons' entries of a form base's event table; metric_box_events.inc
// adds one OnANYClick entry per box of the page's rows.
#define QTR_METRIC_EVENTS_BUTTONS(Form, frame)                                                     \
    EVT_BUTTON(frame.select_id, Form::OnBTN_SELECT_ALLClick)                                       \
    EVT_BUTTON(frame.deselect_id, Form::OnBTN_DESELECT_ALLClick)                                   \
    EVT_BUTTON(frame.invert_id, Form::OnBTN_INVERT_SELECTIONClick)

} // namespace qtr

// The declaration of a metric form base: default and creating constructors, its event
// table and run-time class information, and the builder call of CreateControls. The
// page's own members follow the macro and close the class.
#define QTR_METRIC_FORM_BASE(Form, Page)                                                           \
    class Form : public qtr::CMetricFormOf<qtr::MetricPage::Page> {                                \
        wxDECLARE_DYNAMIC_CLASS(Form);                                                             \
        wxDECLARE_EVENT_TABLE();                                                                   \
                                                                                                   \
    public:                                                                                        \
        Form();                                                                                    \
        Form(wxWindow* parent, wxWindowID id, wxPoint const& pos = wxDefaultPosition,              \
             wxSize const& size = wxDefaultSize, long style = wxTAB_TRAVERSAL)                     \
            : Form() {                                                                             \
            Create(parent, id, pos, size, style);                                                  \
        }                                                                                          \
        static wxEventTable const& event_table() { return sm_eventTable; }                         \
        static qtr::PageFrame const& page_frame();                                                 \
                                                                                                   \
    protected:                                                                                     \
        void build_Metrics(wxWindow* parent, wxBoxSizer* column) override;                         \
                                                                                                   \
    public:

// The definitions that go with QTR_METRIC_FORM_BASE, for a page with this frame.
#define QTR_METRIC_FORM_DEFINE(Form, frame)                                                        \
    wxIMPLEMENT_DYNAMIC_CLASS(Form, wxPanel);                                                      \
    Form::Form() : CMetricFormOf(frame) {}                                                         \
    qtr::PageFrame const& Form::page_frame() {                                                     \
        return frame;                                                                              \
    }
