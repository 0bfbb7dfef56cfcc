#pragma once

#include "core/engine/result_store.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>

#include <functional>
#include <memory>

// The form of the results page: the run list with its buttons and the three grids.
class CPNL_ResultsCategoricalBASE : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(CPNL_ResultsCategoricalBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_ResultsCategoricalBASE() = default;
    CPNL_ResultsCategoricalBASE(wxWindow* parent, wxWindowID id, wxPoint const& pos,
                                wxSize const& size, long style);
    bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                long style);
    void CreateControls();

    virtual void OnRunListITEMSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveSelectedRUNClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDropSelectedRUNClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDropALLClick(wxCommandEvent& event) { event.Skip(); }

    wxListBox* m_RunList = nullptr;
    wxCheckBox* m_SaveAdj = nullptr;
    wxButton* m_SaveRun = nullptr;
    wxButton* m_DropRun = nullptr;
    wxButton* m_DropAll = nullptr;
    wxGrid* m_PatchGrid = nullptr;
    wxGrid* m_ClassGrid = nullptr;
    wxGrid* m_LandGrid = nullptr;
};

enum {
    ID_PNL_RESULTS = 10303,
    IDC_RUN_LIST = 10304,
    IDC_SAVE_ADJ_CHK = 10305,
    ID_SAVE_SELECTED_RUN = 10306,
    ID_DROP_SELECTED_RUN = 10307,
    ID_DROP_ALL = 10308,
    IDC_TABS = 10309,
    ID_GRD_PATCH_RESULTS = 10310,
    ID_GRD_CLASS_RESULTS = 10311,
    ID_GRD_LAND_RESULTS = 10312,
};

namespace qtr {

enum class enumRunSave { SAVED, CANCELLED, FAILED };

// Asks for a base name (and, when files under it exist, what to do with them) and writes
// every result set of the run of the set at store index `index`; a failure is logged and
// shown.
enumRunSave save_RunAs(wxWindow* parent, IResultStore& store, int index, bool adj);

// The page "Results": one list entry per result set of the document's store, the
// selected one shown in the patch, class and landscape grids.
class CPNL_ResultsCategorical : public CPNL_ResultsCategoricalBASE {
public:
    explicit CPNL_ResultsCategorical(wxWindow* parent);
    ~CPNL_ResultsCategorical() override = default;

    // Refills the list from the store and shows the entry at `index`, clamped to it.
    void RefreshRunList(int index);
    // Shows the entry at `selection`; a negative one empties the grids.
    void DisplayRun(int selection);

    void OnRunListITEMSelected(wxCommandEvent& event) override;
    void OnSaveSelectedRUNClick(wxCommandEvent& event) override;
    void OnDropSelectedRUNClick(wxCommandEvent& event) override;
    void OnDropALLClick(wxCommandEvent& event) override;

    std::shared_ptr<IResultStore> m_ResultStore;
    // Told the run number of every run the page has written completely.
    std::function<void(int)> m_RunSaved;

private:
    // The store index of the selected entry, or -1 without a selection or with an index
    // outside the store.
    int selected_Index() const;
};

} // namespace qtr
