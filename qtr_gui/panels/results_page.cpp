/*
 * Builds the results page and turns its clicks into reads, saves and drops on one shared result
 * store. The base class creates the controls and routes their events to virtual handlers, which
 * the class in namespace qtr overrides. RefreshRunList ties each list entry to a store index, and
 * DisplayRun and selected_Index read that index back instead of trusting the entry's position.
 * Because entries hold indexes and not the sets themselves, the list has to be refilled whenever
 * the store changes; both drop handlers do this as their last step. Saving leaves store and list
 * alone and reports a written run through m_RunSaved.
 */
#include "qtr_gui/panels/results_page.h"

#include "qtr_gui/panels/page_guard.h"
#include "qtr_gui/panels/result_grid_tables.h"
#include "qtr_gui/panels/results_save.h"

#include "qtr_gui/dialogs/dlg_result_file_conflict.h"

#include <wx/clntdata.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cstdint>
#include <set>

wxIMPLEMENT_DYNAMIC_CLASS(CPNL_ResultsCategoricalBASE, wxPanel);

// The table names the base class handlers, but they are virtual, so an event reaches the override
// of the derived page. A derived class therefore needs no event table of its own for these four
// controls.
wxBEGIN_EVENT_TABLE(CPNL_ResultsCategoricalBASE, wxPanel)
    EVT_LISTBOX(IDC_RUN_LIST, CPNL_ResultsCategoricalBASE::OnRunListITEMSelected)
        EVT_BUTTON(ID_SAVE_SELECTED_RUN, CPNL_ResultsCategoricalBASE::OnSaveSelectedRUNClick)
            EVT_BUTTON(ID_DROP_SELECTED_RUN, CPNL_ResultsCategoricalBASE::OnDropSelectedRUNClick)
                EVT_BUTTON(ID_DROP_ALL, CPNL_ResultsCategoricalBASE::OnDropALLClick)
                    wxEND_EVENT_TABLE()

                        namespace {

    // The store index of the result set a list entry shows.
    class wxClientDataINT32 : public wxClientData {
    public:
        explicit wxClientDataINT32(std::int32_t value) : m_Value(value) {}
        std::int32_t value() const { return m_Value; }

    private:
        std::int32_t m_Value;
    };

    wxGrid* make_Grid(wxWindow * parent, wxWindowID id, wxString const& name) {
        // The initial size is given in dialog units, so it scales with the parent's font.
        auto* grid = new wxGrid(parent, id, wxDefaultPosition,
                                parent->ConvertDialogToPixels(wxSize(200, 150)),
                                wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL, name);
        grid->SetDefaultColSize(85);
        grid->SetDefaultRowSize(25);
        grid->SetColLabelSize(25);
        grid->SetRowLabelSize(50);
        // The grid scrolls its own cells: its first size is no minimum.
        grid->SetMinSize(wxSize(80, 60));
        return grid;
    }

} // namespace

// Creates window and controls in one step. The default constructor, which the dynamic class macro
// needs, leaves every control pointer null until Create has run.
CPNL_ResultsCategoricalBASE::CPNL_ResultsCategoricalBASE(wxWindow* parent, wxWindowID id,
                                                         wxPoint const& pos, wxSize const& size,
                                                         long style) {
    Create(parent, id, pos, size, style);
}

bool CPNL_ResultsCategoricalBASE::Create(wxWindow* parent, wxWindowID id, wxPoint const& pos,
                                         wxSize const& size, long style) {
    wxPanel::Create(parent, id, pos, size, style);
    CreateControls();
    SetName("ID_PNL_RESULTS");
    // Fits the panel to its sizer and makes that size the minimum, so the size passed in by the
    // caller does not last.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CPNL_ResultsCategoricalBASE::CreateControls() {
    SetName("ID_PNL_RESULTS");
    // Side by side: the run list column has proportion 0 and keeps its own width, while the
    // notebook has proportion 1 and takes all extra width.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(top);

    auto* box = new wxStaticBox(this, wxID_STATIC, _("Run list:"));
    auto* left = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(left, 0, wxGROW | wxALL, 5);

    // Single selection is assumed by the rest of the page, which asks the list for one selected
    // position or none.
    m_RunList = new wxListBox(this, IDC_RUN_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxLB_SINGLE | wxLB_HSCROLL, wxDefaultValidator, "IDC_RUN_LIST");
    // One width for the list whatever it holds and however the page is laid out, enough
    // for an entry's number and the start of its map's name; longer entries scroll.
    m_RunList->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(110, -1)).x, 60));
    left->Add(m_RunList, 1, wxGROW | wxALL, 5);
    m_SaveAdj = new wxCheckBox(this, IDC_SAVE_ADJ_CHK, _("Save ADJ file"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "IDC_SAVE_ADJ_CHK");
    m_SaveAdj->SetValue(false);
    left->Add(m_SaveAdj, 0, wxALIGN_LEFT | wxALL, 5);
    m_SaveRun = new wxButton(this, ID_SAVE_SELECTED_RUN, _("Save run as..."), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, "ID_SAVE_SELECTED_RUN");
    left->Add(m_SaveRun, 0, wxGROW | wxALL, 5);
    m_DropRun = new wxButton(this, ID_DROP_SELECTED_RUN, _("Drop selected run"), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, "ID_DROP_SELECTED_RUN");
    left->Add(m_DropRun, 0, wxGROW | wxALL, 5);
    m_DropAll = new wxButton(this, ID_DROP_ALL, _("Drop all"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_DROP_ALL");
    left->Add(m_DropAll, 0, wxGROW | wxALL, 5);

    auto* tabs = new wxNotebook(this, IDC_TABS, wxDefaultPosition,
                                wxSize(ConvertDialogToPixels(wxSize(133, -1)).x, -1),
                                wxBK_DEFAULT | wxNO_BORDER, "IDC_TABS");
    // The grids are created as children of the notebook, not of the panel, because a notebook page
    // must have the notebook as its parent.
    m_PatchGrid = make_Grid(tabs, ID_GRD_PATCH_RESULTS, "ID_GRD_PATCH_RESULTS");
    tabs->AddPage(m_PatchGrid, _("Patch"), false);
    m_ClassGrid = make_Grid(tabs, ID_GRD_CLASS_RESULTS, "ID_GRD_CLASS_RESULTS");
    tabs->AddPage(m_ClassGrid, _("Class"), false);
    m_LandGrid = make_Grid(tabs, ID_GRD_LAND_RESULTS, "ID_GRD_LAND_RESULTS");
    tabs->AddPage(m_LandGrid, _("Landscape"), false);
    top->Add(tabs, 1, wxGROW | wxALL, 5);
}

namespace qtr {

// The page starts with a null m_ResultStore and an empty list. After assigning a store, call
// RefreshRunList to make its sets appear.
CPNL_ResultsCategorical::CPNL_ResultsCategorical(wxWindow* parent)
    : CPNL_ResultsCategoricalBASE(parent, ID_PNL_RESULTS, wxDefaultPosition, wxSize(186, 84),
                                  wxBORDER_NONE) {}

// Rebuilds all entries, then selects and shows one of them. A null store is treated like an empty
// one: no entries, and the grids are emptied.
void CPNL_ResultsCategorical::RefreshRunList(int index) {
    m_RunList->Clear();
    if (m_ResultStore) {
        // The range is half open. List positions count from 0 whatever idx_bgn() is, which is why
        // each entry carries its store index.
        for (int i = m_ResultStore->idx_bgn(); i < m_ResultStore->idx_end(); ++i) {
            auto const set = m_ResultStore->get_ResultSet(i);
            // Run 7 from source "north" reads "R-007 [north]"; a run with several sets gives
            // several entries with the same number.
            wxString const label =
                wxString::Format("R-%03d [%s]", set->get_RunID(), wxString(set->get_SourceName()));
            // The list owns the index object and deletes it when Clear removes the entry.
            m_RunList->Append(label, new wxClientDataINT32(i));
        }
    }
    int const count = static_cast<int>(m_RunList->GetCount());
    // Clamps the wanted position. With 3 entries, -1 becomes 0 and 5 becomes 2. With no entries
    // count - 1 is -1, so k ends at -1 and the branch below empties the grids.
    int k = index < 0 ? 0 : index;
    if (k > count - 1)
        k = count - 1;
    if (k < 0) {
        DisplayRun(-1);
        return;
    }
    // Selecting from code sends no list event, so the run has to be displayed by an explicit call.
    m_RunList->SetSelection(k);
    DisplayRun(m_RunList->GetSelection());
}

// Takes a list position, not a store index, and gives each grid a new table over the same result
// set. An entry without a usable index, or a missing store, leaves the grids' tables as they were.
void CPNL_ResultsCategorical::DisplayRun(int selection) {
    wxGrid* const grids[] = {m_PatchGrid, m_ClassGrid, m_LandGrid};
    if (selection < 0) {
        for (auto* grid : grids) {
            // Setting no table makes the grid let go of the previous one, deleting it if the grid
            // owned it.
            grid->SetTable(nullptr, false);
            grid->ClearGrid();
        }
    } else {
        // The upper bound is tested first, since asking the list for the data of a position it
        // does not have is an error. The cast yields null for missing data, which the next test
        // catches.
        auto* data = selection < static_cast<int>(m_RunList->GetCount())
                         ? dynamic_cast<wxClientDataINT32*>(m_RunList->GetClientObject(selection))
                         : nullptr;
        if (data && data->value() >= 0 && m_ResultStore) {
            int const at = data->value();
            // The argument true hands the new table to the grid, which deletes it when another
            // table is set or the grid is destroyed. Each grid therefore needs a table of its own;
            // one object must not be shared among the three.
            m_PatchGrid->SetTable(new wxGTable_ResultsetPATCH(m_ResultStore->get_ResultSet(at)),
                                  true, wxGrid::wxGridSelectCells);
            m_ClassGrid->SetTable(new wxGTable_ResultsetCLASS(m_ResultStore->get_ResultSet(at)),
                                  true, wxGrid::wxGridSelectCells);
            m_LandGrid->SetTable(new wxGTable_ResultsetLANDS(m_ResultStore->get_ResultSet(at)),
                                 true, wxGrid::wxGridSelectCells);
        }
    }
    // Refresh only marks the page for painting; Update paints it before the call returns.
    Refresh(true);
    Update();
}

void CPNL_ResultsCategorical::OnRunListITEMSelected(wxCommandEvent& event) {
    run_Guarded([&] { DisplayRun(event.GetSelection()); });
}

// Checks the stored index against the store's present range as well, so an entry left over from a
// longer list gives -1: with a range of 0 to 3, end excluded, an entry holding 3 is rejected. A
// result of 0 or more also tells callers that m_ResultStore is not null.
int CPNL_ResultsCategorical::selected_Index() const {
    int const selection = m_RunList->GetSelection();
    if (selection == wxNOT_FOUND || !m_ResultStore)
        return -1;
    auto* data = dynamic_cast<wxClientDataINT32*>(m_RunList->GetClientObject(selection));
    int const index = data ? data->value() : -1;
    if (index < m_ResultStore->idx_bgn() || index >= m_ResultStore->idx_end())
        return -1;
    return index;
}

enumRunSave save_RunAs(wxWindow* parent, IResultStore& store, int index, bool adj) {
    // Starts as FAILED, so only the paths that save or cancel have to set it; a refused base or an
    // incomplete write returns it unchanged.
    enumRunSave answer = enumRunSave::FAILED;
    run_Guarded(
        [&] {
            // Repeats only when the user wants another name after a conflict; every other path
            // through the body returns.
            for (;;) {
                wxFileDialog chooser(parent, _("Pick a (base) file name for the results"), "", "",
                                     "", wxFD_SAVE);
                if (chooser.ShowModal() != wxID_OK) {
                    answer = enumRunSave::CANCELLED;
                    return;
                }
                std::wstring const base = chosen_Path(chooser);
                enumBaseCheck const check = check_SaveBase(base);
                // check_SaveBase has already logged the reason, so only the box is shown here.
                if (check == enumBaseCheck::REFUSED) {
                    show_Error(SAVE_FAILED_TEXT);
                    return;
                }
                if (check == enumBaseCheck::TAKEN) {
                    CDLG_ResultFileConflict conflict(parent);
                    if (conflict.ShowModal() != wxID_OK) {
                        answer = enumRunSave::CANCELLED;
                        return;
                    }
                    // Choice 1 goes back to the file chooser. Any other choice confirmed with OK
                    // falls through to write_Run, which replaces the existing files.
                    if (conflict.m_Choice == 1)
                        continue;
                }
                if (write_Run(store, index, base, adj))
                    answer = enumRunSave::SAVED;
                else
                    show_Error(SAVE_FAILED_TEXT);
                return;
            }
        },
        SAVE_FAILED_TEXT);
    return answer;
}

void CPNL_ResultsCategorical::OnSaveSelectedRUNClick(wxCommandEvent&) {
    int const index = selected_Index();
    if (index < 0)
        return;
    // The store needs no null test here, because selected_Index answers -1 without one.
    int const run = m_ResultStore->get_ResultSet(index)->get_RunID();
    // The callback is optional and is tested first, since calling an empty std::function throws. A
    // cancelled or failed save does not reach it.
    if (save_RunAs(this, *m_ResultStore, index, m_SaveAdj->GetValue()) == enumRunSave::SAVED &&
        m_RunSaved)
        m_RunSaved(run);
}

namespace {

// Counts the sets that share a run number; each comparison adds 0 or 1. For sets of runs 4, 4 and
// 5, run 4 gives 2.
int count_Sets(IResultStore& store, int run) {
    int n = 0;
    for (int i = store.idx_bgn(); i < store.idx_end(); ++i)
        n += store.get_ResultSet(i)->get_RunID() == run;
    return n;
}

// Dropping takes more than the entry the user sees: say how much first.
bool confirm_Drop(wxWindow* parent, wxString const& question) {
    // The No button, relabelled Cancel, is the default, so pressing Enter by habit drops nothing.
    // The new labels do not change the returned ids, hence the test for wxID_YES.
    wxMessageDialog box(parent, question, _("Results"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
    box.SetYesNoLabels(_("Drop"), _("Cancel"));
    return box.ShowModal() == wxID_YES;
}

} // namespace

// The store drops by run number, so all sets of the selected entry's run are affected. The
// question appears only when there is more than one; a run with a single set is dropped at once.
void CPNL_ResultsCategorical::OnDropSelectedRUNClick(wxCommandEvent&) {
    run_Guarded([&] {
        int const index = selected_Index();
        if (index < 0)
            return;
        // Kept from before the drop, because the refresh clears the list and its selection.
        // Reusing the position shows the entry that moved up into it, or the last one when the
        // position is now past the end.
        int const selection = m_RunList->GetSelection();
        int const run = m_ResultStore->get_ResultSet(index)->get_RunID();
        int const sets = count_Sets(*m_ResultStore, run);
        if (sets > 1 &&
            !confirm_Drop(this,
                          wxString::Format(_("Drop all %d result sets of run R-%03d?"), sets, run)))
            return;
        m_ResultStore->drop_run(run);
        RefreshRunList(selection);
    });
}

// Asks once for the whole store. With no store or an empty one there is nothing to ask, but the
// list and grids are still refreshed.
void CPNL_ResultsCategorical::OnDropALLClick(wxCommandEvent&) {
    run_Guarded([&] {
        if (m_ResultStore && m_ResultStore->idx_end() > m_ResultStore->idx_bgn()) {
            int const sets = m_ResultStore->idx_end() - m_ResultStore->idx_bgn();
            // The set keeps each run number once: sets of runs 4, 4 and 5 count as 3 result sets
            // of 2 runs.
            std::set<int> runs;
            for (int i = m_ResultStore->idx_bgn(); i < m_ResultStore->idx_end(); ++i)
                runs.insert(m_ResultStore->get_ResultSet(i)->get_RunID());
            // One run is named by its number, with separate wording for a single set; several runs
            // are given as totals. The size is cast because %d expects an int.
            wxString const question =
                runs.size() == 1
                    ? wxString::Format(sets == 1 ? _("Drop the result set of run R-%03d?")
                                                 : _("Drop all result sets of run R-%03d?"),
                                       *runs.begin())
                    : wxString::Format(_("Drop all %d result sets of %d runs?"), sets,
                                       static_cast<int>(runs.size()));
            if (!confirm_Drop(this, question))
                return;
            m_ResultStore->drop_all();
        }
        RefreshRunList(-1);
    });
}

} // namespace qtr
