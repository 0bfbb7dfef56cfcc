// The results page over a hand-filled result store.

#include "gui_test_support.h"

#include "qtr_gui/panels/result_grid_tables.h"
#include "qtr_gui/panels/results_page.h"

#include "core/metrics/metrics.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <filesystem>

namespace {

using namespace gui_test;

std::shared_ptr<qtr::IResultsetSTD> result_set(int run, std::wstring const& source, int classes) {
    // The static local makes the metrics object before the first set and holds it until the
    // program ends.
    static auto const catalogue = qtr::Mk_Metrics();
    (void)catalogue;
    auto set = qtr::Mk_ResultsetSTD(run, source);
    for (int cls = 1; cls <= classes; ++cls) {
        for (int patch = 1; patch <= 2; ++patch) {
            set->add_res_int(cls, patch, 10002, cls * 10 + patch);
            set->add_res_dbl(cls, patch, 10004, cls + patch / 4.0);
        }
        set->add_res_dbl(cls, -1, 10101, cls * 1.5);
    }
    set->add_res_str(-1, -1, 10233, source);
    // Equals the number of patches added by the loops above, so keep the two in step.
    set->add_res_int(-1, -1, 10235, 2 * classes);
    return set;
}

class ResultsPage : public GuiTest {
protected:
    // The sets go into the store that the page itself reads, hence the check that both pointers
    // are equal. Two sets share run number 1 and two share source "a", so neither part alone
    // identifies an entry.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
        page = view()->m_ResultsPanel;
        ASSERT_NE(nullptr, page);
        store = document()->m_ResultStore;
        ASSERT_EQ(store, page->m_ResultStore);
        store->append(result_set(1, L"a", 2));
        store->append(result_set(1, L"b", 3));
        store->append(result_set(3, L"a", 1));
    }
    std::vector<wxString> entries() const {
        std::vector<wxString> out;
        for (unsigned i = 0; i < page->m_RunList->GetCount(); ++i)
            out.push_back(page->m_RunList->GetString(i));
        return out;
    }
    qtr::CPNL_ResultsCategorical* page = nullptr;
    std::shared_ptr<qtr::IResultStore> store;
};

TEST_F(ResultsPage, ListsEveryResultSetAndShowsTheFirstInTheGrids) {
    // The fixture appends straight to the store, so the list has to be refreshed before its
    // entries can be read.
    page->RefreshRunList(0);
    EXPECT_EQ((std::vector<wxString>{"R-001 [a]", "R-001 [b]", "R-003 [a]"}), entries());
    EXPECT_EQ(0, page->m_RunList->GetSelection());
    ASSERT_NE(nullptr, dynamic_cast<qtr::wxGTable_ResultsetPATCH*>(page->m_PatchGrid->GetTable()));
    EXPECT_EQ(4, page->m_PatchGrid->GetNumberRows());
    EXPECT_EQ(2, page->m_PatchGrid->GetNumberCols());
    EXPECT_EQ("AREA", page->m_PatchGrid->GetColLabelValue(1));
    EXPECT_EQ(2, page->m_ClassGrid->GetNumberRows());
    EXPECT_EQ(1, page->m_LandGrid->GetNumberRows());
    EXPECT_EQ("a", page->m_LandGrid->GetCellValue(0, 0));

    // A later index is clamped to the last entry.
    page->RefreshRunList(7);
    EXPECT_EQ(2, page->m_RunList->GetSelection());
    EXPECT_EQ(1, page->m_ClassGrid->GetNumberRows());

    // On screen: the page's grids fill their part of the page.
    wxCommandEvent command(wxEVT_MENU, 20305);
    frame()->ProcessWindowEvent(command);
    page->RefreshRunList(1);
    ASSERT_TRUE(wait_until([&] { return page->IsShownOnScreen(); }));
    settle(0.3);
    wxRect const rect = page->GetScreenRect();
    wxRect const grid = page->m_PatchGrid->GetScreenRect();
    EXPECT_TRUE(rect.Contains(grid));
    EXPECT_GT(grid.width, rect.width / 2);
    wxBitmap shot(rect.width, rect.height, 24);
    {
        // The memory DC must be destroyed before the bitmap is saved, because wxWidgets does not
        // allow other use of a bitmap while it is selected into a DC.
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    std::filesystem::create_directories(QTR_GUI_OUTPUT_DIR);
    EXPECT_TRUE(
        shot.SaveFile(std::string(QTR_GUI_OUTPUT_DIR) + "/results_page.png", wxBITMAP_TYPE_PNG));
}

TEST_F(ResultsPage, AnEmptyStoreClearsTheGrids) {
    page->RefreshRunList(0);
    // Emptying the store is followed by a refresh, which has to cope with index 0 when no entry
    // exists.
    store->drop_all();
    page->RefreshRunList(0);
    EXPECT_TRUE(entries().empty());
    for (wxGrid* grid : {page->m_PatchGrid, page->m_ClassGrid, page->m_LandGrid}) {
        EXPECT_EQ(nullptr, grid->GetTable());
        EXPECT_EQ(0, grid->GetNumberRows());
    }
}

TEST_F(ResultsPage, SelectingAnEntryShowsItsSet) {
    page->RefreshRunList(0);
    // SetSelection sends no event, so the list box event is built and sent by hand below.
    page->m_RunList->SetSelection(1);
    wxCommandEvent selected(wxEVT_LISTBOX, IDC_RUN_LIST);
    selected.SetEventObject(page->m_RunList);
    selected.SetInt(1);
    page->m_RunList->ProcessWindowEvent(selected);
    EXPECT_EQ(3, page->m_ClassGrid->GetNumberRows());
    EXPECT_EQ("b", page->m_LandGrid->GetCellValue(0, 0));
}

TEST_F(ResultsPage, RunWithAModelThatFailsItsCheckStillRebuildsTheList) {
    // The new document has no layers, which gives the failing check that this test depends on.
    ASSERT_FALSE(document()->m_Model->Check());
    wxTEST_DIALOG(
        {
            wxCommandEvent run(wxEVT_MENU, 20304);
            run.SetEventObject(frame());
            frame()->ProcessWindowEvent(run);
        },
        ExpectMessageBox("Model cannot run in its current state, please review log messages for "
                         "details.",
                         wxMessageBoxCaptionStr));
    // The test itself never refreshes the list here, so filled entries show that the command did
    // it. The end index of 3 shows that no set was added.
    EXPECT_EQ((std::vector<wxString>{"R-001 [a]", "R-001 [b]", "R-003 [a]"}), entries());
    EXPECT_EQ(0, page->m_RunList->GetSelection());
    EXPECT_EQ(3, store->idx_end());
}

} // namespace
