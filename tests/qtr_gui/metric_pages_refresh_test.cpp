// The parameter rows of the patch and class pages in the running view: what each refresh
// code relabels, and an edit that reaches the other pages through the view.

#include "gui_test_support.h"
#include "metric_pages_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/patch_pages.h"
#include "support/counting_tracker.h"

#include "core/model/model_ids.h"

namespace {

using namespace gui_test;

// Answers the first page of the wanted class in one notebook, or null if it has none. The index
// counts the view's m_Children, and the child there must be a CQTR_NotebookModel.
template <class Page> Page* page_of(int notebook) {
    for (auto* p : dynamic_cast<CQTR_NotebookModel*>(view()->m_Children[notebook])->Pages())
        if (auto* page = dynamic_cast<Page*>(p))
            return page;
    return nullptr;
}

// Holds the new document's model and three pages of its view, so that a test can change the model
// directly and read the labels that follow. The page pointers are borrowed from the view.
class MetricPageRows : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
        model = document()->m_Model;
        patch = page_of<qtr::CPNL_PatchAggregation>(2);
        edges = page_of<qtr::CPNL_ClassAreaEdge>(3);
        classes = page_of<qtr::CPNL_ClassAggregation>(3);
        // Without this the tests would go through null pages; a failure here keeps their bodies
        // from running.
        ASSERT_TRUE(patch && edges && classes);
    }
    // The order is patch radius, class radius, threshold, edge share. Every expected list below
    // has to follow it.
    std::vector<wxString> sentences() const {
        return {patch->m_LBL_SearchRadius->GetLabel(), classes->m_LBL_SearchRadius->GetLabel(),
                classes->m_LBL_Threshold->GetLabel(), edges->m_LBL_BkBgEdge->GetLabel()};
    }
    // Sends the button's event straight to its handlers, so the page need not be in front. The
    // call returns only after the handler has finished, including any dialog it opens, which is
    // why it can stand inside wxTEST_DIALOG.
    void press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    std::shared_ptr<qtr::IModel_CAT> model;
    qtr::CPNL_PatchAggregation* patch = nullptr;
    qtr::CPNL_ClassAreaEdge* edges = nullptr;
    qtr::CPNL_ClassAggregation* classes = nullptr;
};

TEST_F(MetricPageRows, EachCodeRelabelsOnlyWhatItConcerns) {
    wxString const radius_unknown = "Search radius is unknown.";
    wxString const threshold_unknown = "Threshold distance is unknown.";
    wxString const no_edge = "Do not count any background / boundary interface as edge.";
    EXPECT_EQ((std::vector<wxString>{radius_unknown, radius_unknown, threshold_unknown, no_edge}),
              sentences());

    // All three values are set before any page is told, so each label still shows the old state
    // until its own code arrives. The threshold has three decimals to show the rounding: 250.127
    // reads 250.13.
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, 30);
    model->set_DoubleProperty(qtr::clTHRESHOLD_DISTANCE, 250.127);
    model->set_IntegerProperty(qtr::clBGND_PART_EDGE_VAL, 35);
    struct Case {
        int code;
        std::vector<wxString> after;
    };
    wxString const radius = "Search radius is 30.00.", threshold = "Threshold distance is 250.13.",
                   share = "Count only 35% background / boundary interface as edge.";
    // The rows build on each other, as labels changed by one code stay changed for the next;
    // reordering them needs new expected lists. Code 7 comes first and must leave all four
    // sentences alone, although the model has already changed.
    const Case cases[] = {
        {7, {radius_unknown, radius_unknown, threshold_unknown, no_edge}},
        {qtr::UPDATE_THRESHOLD_DISTANCE, {radius_unknown, radius_unknown, threshold, no_edge}},
        {qtr::UPDATE_BGND_PART_EDGE, {radius_unknown, radius_unknown, threshold, share}},
        {qtr::UPDATE_SEARCH_RADIUS, {radius, radius, threshold, share}},
    };
    for (auto const& c : cases) {
        // The pages are called directly instead of through the view. The list names the common
        // base type because the three pointers are of different classes.
        for (qtr::IUpdateableWND* page :
             std::initializer_list<qtr::IUpdateableWND*>{patch, edges, classes})
            page->Data_Show(nullptr, c.code);
        EXPECT_EQ(c.after, sentences()) << c.code;
        // The null owner passed in the call replaces the one the page had.
        EXPECT_EQ(nullptr, patch->m_Owner);
    }
    // A new model's values, all at once, and the view as owner again.
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, -1);
    // This time the view passes the refresh on and becomes the owner again. The radius of -1 reads
    // as unknown.
    view()->Data_Show(nullptr, qtr::UPDATE_ALL);
    EXPECT_EQ(radius_unknown, classes->m_LBL_SearchRadius->GetLabel());
    EXPECT_EQ(static_cast<qtr::IUpdateableWND*>(view()), classes->m_Owner);
}

TEST_F(MetricPageRows, AnEditReachesEveryPageThatShowsTheParameter) {
    // In place before the first edit, so that its count covers the whole test.
    qtr_test::ScopedTracker tracked;
    wxTEST_DIALOG(press(patch->m_BTN_SearchRadiusChange),
                  TypeValue("Changing search radius", "", "120"));
    EXPECT_EQ(120, model->get_DoubleProperty(qtr::pclSEARCH_RADIUS, 5));
    // The edit was made on the patch page, so this label shows that it travelled on to the class
    // page.
    EXPECT_EQ("Search radius is 120.00.", classes->m_LBL_SearchRadius->GetLabel());
    EXPECT_EQ("Search radius is 120.00.", patch->m_LBL_SearchRadius->GetLabel());

    // The empty preset is what the editor offers while the model has no threshold; once a value is
    // stored it offers that, as with 120.00 below.
    wxTEST_DIALOG(press(classes->m_BTN_ThresholdChange),
                  TypeValue("Changing threshold distance", "", "90"));
    EXPECT_EQ(90, model->get_DoubleProperty(qtr::clTHRESHOLD_DISTANCE, 5));
    EXPECT_EQ("Threshold distance is 90.00.", classes->m_LBL_Threshold->GetLabel());

    wxTEST_DIALOG(press(edges->m_BTN_BkBgEdgeChange), ShareEdit(0, 35));
    EXPECT_EQ(35, model->get_IntegerProperty(qtr::clBGND_PART_EDGE_VAL, 5));
    EXPECT_EQ("Count only 35% background / boundary interface as edge.",
              edges->m_LBL_BkBgEdge->GetLabel());

    // A bad entry: the message, and nothing stored.
    wxTEST_DIALOG(press(classes->m_BTN_SearchRadiusChange),
                  TypeValue("Changing search radius", "120.00", "2,5"),
                  ExpectMessageBox("Wrong entry for Search radius: please try again",
                                   wxMessageBoxCaptionStr));
    EXPECT_EQ(120, model->get_DoubleProperty(qtr::pclSEARCH_RADIUS, 5));
    // One call for each accepted edit: radius, threshold and edge share. The refused entry adds
    // none.
    EXPECT_EQ(3u, tracked.tracker->calls.size());
}

} // namespace
