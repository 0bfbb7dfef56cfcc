// The page template over plain flags: what the selection buttons, a click, a save and
// the refreshes write to a real model and tell its change tracker.

#include "core/model/model_cat.h"
#include "qtr_gui/panels/metric_page.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <type_traits>

namespace {

using qtr::MetricPage;

// Offers the check box methods that the template calls, so the page logic compiles and runs
// without a window. It starts unticked and with no tip.
struct FakeBox {
    bool value = false;
    std::string tip;
    bool GetValue() const { return value; }
    void SetValue(bool v) { value = v; }
    void SetToolTip(std::string const& t) { tip = t; }
};

// What the template needs of a form base, without windows.
template <MetricPage P> class FakeForm {
public:
    static constexpr MetricPage kPage = P;
    // Box i of the store belongs to row i of the table, and the tests compare by that index. The
    // pointers refer to this object's own m_Store, so a copied form would still point into the
    // original.
    FakeForm() : m_Table(qtr::page_boxes(P)) {
        for (std::size_t i = 0; i < m_Store.size(); ++i)
            m_Boxes[i] = &m_Store[i];
    }
    virtual ~FakeForm() = default;
    // The handlers are virtual and empty, as the template's overrides are what the tests call.
    virtual void SetTooltips() {}
    virtual void OnBTN_SELECT_ALLClick(wxCommandEvent&) {}
    virtual void OnBTN_DESELECT_ALLClick(wxCommandEvent&) {}
    virtual void OnBTN_INVERT_SELECTIONClick(wxCommandEvent&) {}
    virtual void OnANYClick(wxCommandEvent&) {}

    std::vector<qtr::MetricBox const*> const m_Table;
    // The array sizes come from box_count(), so it has to be usable at compile time; m_Store owns
    // the boxes and m_Boxes only points to them.
    std::array<FakeBox, qtr::box_count(P)> m_Store{};
    std::array<FakeBox*, qtr::box_count(P)> m_Boxes{};
};

// Stands in for a real page's parameter sentences: it records the codes it is asked to show, in
// order, so a test can check which refreshes arrived.
template <MetricPage P> class ParameterPage : public qtr::CParameterPage<FakeForm<P>> {
public:
    std::vector<int> shown;

protected:
    void show_Parameters(int code) override { shown.push_back(code); }
};

template <class T> class MetricPageLogic : public ::testing::Test {
protected:
    static constexpr MetricPage kPage = T::value;

    // A skip in SetUp keeps gtest from running the test body. That matters for a page without
    // rows, since the tests use front() and back() of its boxes.
    void SetUp() override {
        if (qtr::box_count(kPage) == 0)
            GTEST_SKIP() << "the page has no rows yet";
        page.SetModel(model);
    }

    // The model's selection of every catalogue metric off the page.
    std::set<int> selected_elsewhere() {
        // A new model is expected to have nothing selected here, so after a page's buttons have
        // run the result must be empty; any id in it was written by mistake.
        std::set<int> ids;
        std::set<int> const own = on_page();
        for (int id : m_Catalogue->get_IDS())
            if (!own.count(id) && model->get_MetricStatus(id, 0))
                ids.insert(id);
        return ids;
    }
    std::set<int> on_page() const {
        std::set<int> ids;
        for (auto const* box : page.m_Table)
            ids.insert(box->metric);
        return ids;
    }
    // The boxes' states as the model holds them.
    std::vector<bool> model_states() {
        // Follows the table's order, the same as box_states(), so the two vectors can be compared
        // directly.
        std::vector<bool> states;
        for (auto const* box : page.m_Table)
            states.push_back(model->get_MetricStatus(box->metric, 0));
        return states;
    }
    std::vector<bool> box_states() const {
        std::vector<bool> states;
        for (auto const& box : page.m_Store)
            states.push_back(box.value);
        return states;
    }

    std::shared_ptr<qtr::IMetrics> const m_Catalogue = qtr::Mk_Metrics();
    // Declared before the model and the page: members are built in this order and destroyed in
    // reverse, so the tracker is in place for as long as either exists.
    qtr_test::ScopedTracker tracked;
    std::shared_ptr<qtr::IModel_CAT> model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    ParameterPage<kPage> page;
    wxCommandEvent click{wxEVT_BUTTON};
};

// testing::Types takes types, not values, so the page is wrapped in an integral_constant and read
// back as T::value.
template <MetricPage P> using PageConstant = std::integral_constant<MetricPage, P>;
using AllPages = ::testing::Types<
    PageConstant<MetricPage::PatchAreaEdge>, PageConstant<MetricPage::PatchShape>,
    PageConstant<MetricPage::PatchCoreArea>, PageConstant<MetricPage::PatchContrast>,
    PageConstant<MetricPage::PatchAggregation>, PageConstant<MetricPage::ClassAreaEdge>,
    PageConstant<MetricPage::ClassShape>, PageConstant<MetricPage::ClassCoreArea>,
    PageConstant<MetricPage::ClassContrast>, PageConstant<MetricPage::ClassAggregation>,
    PageConstant<MetricPage::LandscapeAreaEdge>, PageConstant<MetricPage::LandscapeShape>,
    PageConstant<MetricPage::LandscapeCoreArea>, PageConstant<MetricPage::LandscapeContrast>,
    PageConstant<MetricPage::LandscapeAggregation>, PageConstant<MetricPage::LandscapeDiversity>,
    PageConstant<MetricPage::CellConnectedness>>;
TYPED_TEST_SUITE(MetricPageLogic, AllPages);

TYPED_TEST(MetricPageLogic, SelectionButtonsWriteEveryBoxOfThePageAndNoOther) {
    // In a typed test the fixture is a dependent base class, so its members are found only through
    // this->.
    auto& page = this->page;
    std::vector<bool> const all(page.m_Store.size(), true), none(page.m_Store.size(), false);

    page.OnBTN_SELECT_ALLClick(this->click);
    EXPECT_EQ(all, this->box_states());
    EXPECT_EQ(all, this->model_states());
    EXPECT_TRUE(this->selected_elsewhere().empty());

    page.OnBTN_DESELECT_ALLClick(this->click);
    EXPECT_EQ(none, this->box_states());
    EXPECT_EQ(none, this->model_states());

    // Invert flips each box on its own; twice restores the page and the model.
    page.m_Store.front().value = true;
    // With three boxes the states go from 1 0 0 to 0 1 1 and back to 1 0 0. Starting from a mixed
    // page tells a flip of each box from setting them all alike.
    page.OnBTN_INVERT_SELECTIONClick(this->click);
    std::vector<bool> inverted = all;
    inverted.front() = false;
    EXPECT_EQ(inverted, this->box_states());
    EXPECT_EQ(inverted, this->model_states());
    page.OnBTN_INVERT_SELECTIONClick(this->click);
    inverted.flip();
    EXPECT_EQ(inverted, this->model_states());
    EXPECT_TRUE(this->selected_elsewhere().empty());
}

TYPED_TEST(MetricPageLogic, AClickWritesTheWholePageAndAnUnchangedPageTellsNobody) {
    auto& page = this->page;
    // Set directly, without an event, so the model knows nothing of it until OnANYClick() writes
    // the page.
    page.m_Store.back().value = true;
    page.OnANYClick(this->click);
    EXPECT_EQ(this->box_states(), this->model_states());
    // The whole page is written but only one metric differs from the model, hence a single call.
    EXPECT_EQ(std::vector<bool>{true}, this->tracked.tracker->calls);

    this->tracked.tracker->calls.clear();
    page.Data_Save();
    EXPECT_TRUE(this->tracked.tracker->calls.empty());
    // Each metric that changes tells the tracker; selecting an all-selected page, nothing.
    page.OnBTN_SELECT_ALLClick(this->click);
    // The last box was already selected, so it brings no call: 15 boxes give 14.
    EXPECT_EQ(page.m_Store.size() - 1, this->tracked.tracker->calls.size());
    this->tracked.tracker->calls.clear();
    page.OnBTN_SELECT_ALLClick(this->click);
    EXPECT_TRUE(this->tracked.tracker->calls.empty());
}

TYPED_TEST(MetricPageLogic, AFullRefreshShowsTheModelAndWritesNothingBack) {
    auto& page = this->page;
    auto const& table = page.m_Table;
    // Every other box selected in the model, set behind the page's back.
    for (std::size_t i = 0; i < table.size(); i += 2)
        this->model->SetMetricStatus(table[i]->metric, true);
    // Setting the metrics above may itself have told the tracker, so the record is emptied to
    // leave only what the refreshes cause.
    this->tracked.tracker->calls.clear();
    std::vector<bool> const expected = this->model_states();

    // The codes for a single parameter, and 7 as one that is none of them, must leave the boxes
    // alone. They stay unticked although the model has every other metric selected.
    for (int code :
         std::initializer_list<int>{qtr::UPDATE_SEARCH_RADIUS, qtr::UPDATE_BGND_PART_EDGE,
                                    qtr::UPDATE_THRESHOLD_DISTANCE, 7}) {
        page.Data_Show(nullptr, code);
        EXPECT_EQ(std::vector<bool>(table.size(), false), this->box_states()) << code;
    }
    page.Data_Show(nullptr, qtr::UPDATE_ALL);
    EXPECT_EQ(expected, this->box_states());
    EXPECT_EQ(expected, this->model_states());
    EXPECT_TRUE(this->tracked.tracker->calls.empty());
    // Parameters are shown on each refresh, whatever the code. The last entry, 0, is UPDATE_ALL,
    // the only one here that also reloads the boxes.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 7, 0}), page.shown);
}

// The owner of the last refresh, a null one included, is the one a row tells.
TYPED_TEST(MetricPageLogic, EveryRefreshReplacesTheOwner) {
    auto& page = this->page;
    // Serves only as an address to compare with; it is given no model.
    ParameterPage<TypeParam::value> other;
    // A full refresh, a single parameter and a code outside the named ones: the owner is replaced
    // in each case, and null must overwrite the earlier one.
    for (int code : {0, 2, 5}) {
        page.Data_Show(&other, code);
        EXPECT_EQ(&other, page.m_Owner) << code;
        page.Data_Show(nullptr, code);
        EXPECT_EQ(nullptr, page.m_Owner) << code;
    }
}

TYPED_TEST(MetricPageLogic, ToolTipsOnThePatchAndClassPagesOnly) {
    auto& page = this->page;
    page.SetTooltips();
    // Taken from the page and not from its level in the test, so both outcomes run through one
    // loop: the row's text where there are tips, and an empty string where the box must be left
    // untouched.
    bool const tips = qtr::has_tool_tips(TypeParam::value);
    for (std::size_t i = 0; i < page.m_Store.size(); ++i)
        EXPECT_EQ(tips ? qtr::tool_tip(*page.m_Table[i]) : std::string(), page.m_Store[i].tip);
}

} // namespace
