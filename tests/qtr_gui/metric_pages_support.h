#pragma once

// The sixteen metric pages as the user reaches them in the real view: which notebook and
// tab, how many boxes, and real clicks on their controls.

#include "dialogs_driver.h"
#include "gui_test_support.h"

#include "qtr_gui/dialogs/dlg_background_proportion.h"
#include "qtr_gui/dialogs/dlg_change_value.h"

#include "core/metrics/parameter_metric.h"
#include "core/model/model_cat.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <set>
#include <string>
#include <vector>

// Answers the value editor with `text` and OK, as a user typing it would, once its title
// and first text are as expected.
class TypeValue : public wxExpectModalBase<qtr::CDLG_ChangeValue> {
public:
    TypeValue(wxString title, wxString preset, wxString text)
        : m_Title(std::move(title)), m_Preset(std::move(preset)), m_Text(std::move(text)) {}

protected:
    int OnInvoked(qtr::CDLG_ChangeValue* dialog) const override {
        EXPECT_EQ(m_Title, dialog->GetTitle());
        EXPECT_EQ(m_Preset, dialog->m_Value);
        dialog->m_Value = m_Text;
        return wxID_OK;
    }

private:
    wxString m_Title, m_Preset, m_Text;
};

// Answers the edge-share editor with `chosen` and OK, once it shows `shown`.
class ShareEdit : public wxExpectModalBase<qtr::CDLG_BackgroundProportion> {
public:
    ShareEdit(int shown, int chosen) : m_Shown(shown), m_Chosen(chosen) {}

protected:
    int OnInvoked(qtr::CDLG_BackgroundProportion* dialog) const override {
        EXPECT_EQ(m_Shown, dialog->get_Proportion());
        dialog->set_Proportion(m_Chosen);
        return wxID_OK;
    }

private:
    int m_Shown, m_Chosen;
};

namespace metric_pages {

struct PageInfo {
    char const* name; // the page's window name
    qtr::enumMetricLevel level;
    int tab;           // its place in its notebook
    std::size_t boxes; // how many metrics it offers
};

// In the order of the notebooks and their tabs.
std::vector<PageInfo> const& pages();

// Brings the page to the front as a user does (the menu command of its notebook, then its
// tab) and waits until it is on screen.
wxWindow* show_page(PageInfo const& page);
wxWindow* find_page(PageInfo const& page);

// The page's boxes in creation order, the hidden one included.
std::vector<wxCheckBox*> boxes_of(wxWindow* page);
wxButton* button_of(wxWindow* page, wxString const& name);
// The first text of the page whose label begins with `prefix`, or null.
wxStaticText* text_of(wxWindow* page, wxString const& prefix);
std::vector<wxStaticText*> texts_of(wxWindow* page);

// Scrolls the page's scrolled window until the control is in view, then clicks it
// through the input simulator.
void real_click(wxWindow* control);
// Clicks one of the page's three selection buttons.
void press(wxWindow* page, char const* button_name);

// Every catalogue identifier that the model holds selected.
std::set<int> selected(qtr::IModel_CAT& model);
// The catalogue's identifiers at a level.
std::set<int> catalogue(qtr::enumMetricLevel level);

// What `make_model` needs for a model that the model check and the grid preparation
// accept with every patch, class and landscape metric selected: descriptors, contrast,
// similarity and depth tables for the classes of the grid, the batch file and the
// numeric parameters. Answers the make_model arguments, less metrics.
struct RunFolder {
    std::string dir;
    std::string batch; // a batch file of one small grid
    std::vector<std::string> model_args(double radius, double threshold, int edge_share,
                                        int max_classes) const;
};
RunFolder make_run_folder(std::string const& dir);

// Runs qtr_cmd on a model and the folder's batch; answers its output, empty on success.
std::string run_cmd(RunFolder const& folder, std::string const& model, std::string const& base);
// The first line of a result file, split at the commas, without the blanks around.
std::vector<std::string> header_of(std::string const& path);

// One row of `sqlite3` output per line.
std::vector<std::string> sql_rows(std::string const& path, std::string const& query);

} // namespace metric_pages
