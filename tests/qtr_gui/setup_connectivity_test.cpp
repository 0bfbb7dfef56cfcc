// The connectivity page in the running program: the selection buttons over the six cell
// metrics, refreshes by code, and clicks that leave the resistance choice alone.

#include "dialogs_driver.h"

#include "qtr_gui/panels/analysis_parameters.h"
#include "qtr_gui/panels/connectivity_page.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include <wx/uiaction.h>

namespace {

using namespace gui_test;

// The six metrics in the order of the page's boxes.
int const METRICS[6] = {qtr::xCONDUCTANCE, qtr::xTRAVERSABILITY, qtr::xKSIMI,
                        qtr::xKDIVI,       qtr::xKEDI,           qtr::xKCWEDI};

// Two sides are compared here: the page's boxes and the metric statuses in the model. A test
// changes one side and reads the other through selected() and boxes(). Buttons are driven by
// events sent straight to them, while boxes and radios can also be clicked with the real mouse,
// which needs show_Page first.
class SetupConnectivity : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The page and the model belong to the new document, so both are fetched after it is made.
        // A fatal failure here keeps the test body from running with null pointers.
        ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
        page = dynamic_cast<qtr::CPNL_CellConnectedness*>(find_named("ID_CPNL_CELL_CONNECTEDNESS"));
        ASSERT_NE(nullptr, page);
        model = document()->m_Model;
    }
    // Answers in METRICS order, so index i here and index i of boxes() speak of the same metric.
    std::vector<bool> selected() {
        std::vector<bool> out;
        for (int id : METRICS)
            out.push_back(model->get_MetricStatus(id, 0));
        return out;
    }
    std::vector<bool> boxes() {
        std::vector<bool> out;
        for (auto* box : page->m_Boxes)
            out.push_back(box->GetValue());
        return out;
    }
    // The event goes straight to the button's handlers, so the page need not be on screen. A
    // missing button ends this helper but not the calling test.
    void press(char const* name) {
        wxWindow* button = page->FindWindow(name);
        ASSERT_NE(nullptr, button) << name;
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // A real click in the middle of a control on screen.
    void click_On(wxWindow* control) {
        wxUIActionSimulator sim;
        wxRect const r = control->GetScreenRect();
        // The click lands at most 8 pixels from the left edge, on the mark rather than on empty
        // space beside a short label: a control 200 wide is hit at 8, one 10 wide at 5.
        sim.MouseMove(wxPoint(r.x + std::min(8, r.width / 2), r.y + r.height / 2));
        settle(0.1);
        sim.MouseClick();
        settle(0.2);
    }
    void show_Page() {
        // Simulated clicks go to screen positions, so the page's tab has to be in front before one
        // is aimed.
        view()->m_Toolbook->SetSelection(0);
        ASSERT_TRUE(wait_until([&] { return page->IsShownOnScreen(); }));
        settle(0.3);
    }

    qtr::CPNL_CellConnectedness* page = nullptr;
    std::shared_ptr<qtr::IModel_CAT> model;
};

TEST_F(SetupConnectivity, SelectionButtonsCoverAllSixMetricsTheHiddenOneIncluded) {
    EXPECT_FALSE(page->m_Boxes[1]->IsShown());
    EXPECT_EQ(std::vector<bool>(6, false), selected());
    press("ID_BTN_SELECT_ALL");
    EXPECT_EQ(std::vector<bool>(6, true), selected());
    EXPECT_EQ(std::vector<bool>(6, true), boxes());
    press("ID_BTN_DESELECT_ALL");
    EXPECT_EQ(std::vector<bool>(6, false), selected());

    // SetValue raises no event, so the model still holds six offs. Inverting those would give six
    // ons; the expected off in first place shows that the button works from the boxes.
    page->m_Boxes[0]->SetValue(true);
    press("ID_BTN_INVERT_SELECTION");
    EXPECT_EQ((std::vector<bool>{false, true, true, true, true, true}), selected());
    // The buttons store the probability radios too, exactly one on.
    EXPECT_TRUE(model->get_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_TABLE, 0));
}

TEST_F(SetupConnectivity, OnlyCodeZeroReloadsTheBoxesEveryCodeTheSources) {
    // The model is changed behind the page's back, so the boxes stay off until a refresh loads
    // them.
    model->set_MetricStatus(qtr::xKEDI, true);
    model->set_MetricStatus(qtr::xTRAVERSABILITY, true);
    model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, false);
    model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_GRID, true);
    // The field is expected to show the part before the first comma, and its tooltip the whole
    // line.
    model->set_StringProperty(qtr::XCELL_CONNECTEDNESS_PROBABILITY_GRID,
                              L"/maps/p.tif, x, -999, x, x, 1, x, IDF_GeoTIFF");
    model->set_StringProperty(qtr::XCELL_CONNECTEDNESS_PROBABILITY_TABLE, L"/tables/p.qln");
    for (int code : {1, 2, 3}) {
        page->Data_Show(nullptr, code);
        EXPECT_EQ(std::vector<bool>(6, false), boxes()) << code;
        EXPECT_TRUE(page->m_RadProbabilityGrid->GetValue()) << code;
        EXPECT_EQ("/maps/p.tif", page->m_EdtProbabilityGrid->GetValue());
        EXPECT_EQ("/maps/p.tif, x, -999, x, x, 1, x, IDF_GeoTIFF",
                  page->m_EdtProbabilityGrid->GetToolTipText());
        EXPECT_EQ("/tables/p.qln", page->m_EdtProbabilityTable->GetValue());
    }
    // Places 1 and 4 of METRICS are xTRAVERSABILITY and xKEDI, the two set above.
    page->Data_Show(nullptr, 0);
    EXPECT_EQ((std::vector<bool>{false, true, false, false, true, false}), boxes());
}

TEST_F(SetupConnectivity, AClickLeavesTheResistanceChoiceOfTheParametersPage) {
    // "Resistance grid" chosen on the analysis-parameters page, then the view refreshed.
    auto* params = dynamic_cast<qtr::CPNL_AnalysisParametersCategorical*>(
        find_named("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL"));
    ASSERT_NE(nullptr, params);
    // SetValue changes the radio silently, so the event that stores the choice is raised by hand.
    params->m_RAD_ResistanceGrid->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, params->m_RAD_ResistanceGrid->GetId());
    chosen.SetEventObject(params->m_RAD_ResistanceGrid);
    params->m_RAD_ResistanceGrid->ProcessWindowEvent(chosen);
    ASSERT_TRUE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0));
    ASSERT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));
    view()->Data_Show(nullptr, 0);
    EXPECT_TRUE(page->m_RadResistanceGrid->GetValue());
    show_Page();
    EXPECT_TRUE(screenshot(page, "setup_connectivity_page"));
    EXPECT_TRUE(page->GetScreenRect().Contains(page->m_Boxes[0]->GetScreenRect()));
    // The scrolled window fits the page and scrolls what does not fit it.
    EXPECT_TRUE(page->GetScreenRect().Contains(page->m_Scrolled->GetScreenRect()))
        << page->GetScreenRect().x << "," << page->GetScreenRect().width << " "
        << page->m_Scrolled->GetScreenRect().x << "," << page->m_Scrolled->GetScreenRect().width
        << " virtual " << page->m_Scrolled->GetVirtualSize().x;

    click_On(page->m_Boxes[0]);
    ASSERT_TRUE(wait_until([&] { return model->get_MetricStatus(qtr::xCONDUCTANCE, 0); }, 3));
    EXPECT_TRUE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));

    // The analysis-parameters page switches both off meanwhile; this page is not told.
    model->set_OptionStatus(qtr::xUSE_RESISTANCE_GRID, false);
    // The second click turns the metric off again. The page's own radio still shows the grid, so a
    // click that stored the resistance radios would switch the option back on.
    click_On(page->m_Boxes[0]);
    ASSERT_TRUE(wait_until([&] { return !model->get_MetricStatus(qtr::xCONDUCTANCE, 0); }, 3));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));

    // Switched on again so that a radio click that cleared the option would be noticed too.
    model->set_OptionStatus(qtr::xUSE_RESISTANCE_GRID, true);
    click_On(page->m_RadProbabilityTable);
    ASSERT_TRUE(wait_until(
        [&] { return model->get_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_TABLE, 0); }, 3));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, 0));
    EXPECT_TRUE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));
}

} // namespace
