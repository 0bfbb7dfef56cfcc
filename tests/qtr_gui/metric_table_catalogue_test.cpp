// The table of metric boxes against the catalogue, and the form bases' event tables.

#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_boxes.h"
#include "qtr_gui/panels/patch_pages.h"
#include "qtr_gui/panels/shape_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qtr::MetricPage;

// The first letter of the page's metric names decides the level; a page with any other prefix
// counts as a cell page.
qtr::enumMetricLevel level_of(MetricPage page) {
    switch (qtr::level_prefix(page)) {
    case 'p':
        return qtr::ML_PATCH;
    case 'c':
        return qtr::ML_CLASS;
    case 'l':
        return qtr::ML_LANDSCAPE;
    default:
        return qtr::ML_CELL;
    }
}

// Being a set, it is smaller than page_boxes() when two boxes of the page carry the same metric,
// which the page count test relies on.
std::set<int> page_metrics(MetricPage page) {
    std::set<int> ids;
    for (auto const* box : qtr::page_boxes(page))
        ids.insert(box->metric);
    return ids;
}

// Membership is asserted before get_ByIDX() is asked for the metric, so an unknown id ends the
// test with the box's acronym instead of going on to the level check.
TEST(MetricTable, EveryBoxIsACatalogueMetricOfItsPagesLevel) {
    auto const catalogue = qtr::Mk_Metrics();
    auto const& ids = catalogue->get_IDS();
    for (auto const& box : qtr::kMetricBoxes) {
        ASSERT_NE(ids.end(), std::find(ids.begin(), ids.end(), box.metric))
            << box.acronym << " " << box.metric;
        EXPECT_EQ(level_of(box.page), catalogue->get_ByIDX(box.metric)->get_Level())
            << box.acronym << " " << box.metric;
    }
}

// emplace() leaves an existing entry alone and returns it, so on a duplicate `at` still holds the
// first page and the message can name both.
TEST(MetricTable, NoMetricHasTwoBoxes) {
    std::map<int, MetricPage> seen;
    for (auto const& box : qtr::kMetricBoxes) {
        auto const [at, fresh] = seen.emplace(box.metric, box.page);
        EXPECT_TRUE(fresh) << box.metric << " on pages " << static_cast<int>(at->second) << " and "
                           << static_cast<int>(box.page);
    }
}

// The expected number of boxes is written out by hand rather than derived from the table, so a row
// added or lost by mistake is noticed.
struct PageCount {
    MetricPage page;
    std::size_t boxes;
};

// Extended as the pages land; the last test needs every page.
const PageCount kPageCounts[] = {
    {MetricPage::PatchAreaEdge, 15},        {MetricPage::PatchShape, 25},
    {MetricPage::PatchCoreArea, 15},        {MetricPage::PatchContrast, 5},
    {MetricPage::PatchAggregation, 15},     {MetricPage::ClassAreaEdge, 17},
    {MetricPage::ClassShape, 31},           {MetricPage::ClassCoreArea, 22},
    {MetricPage::ClassContrast, 8},         {MetricPage::ClassAggregation, 31},
    {MetricPage::LandscapeAreaEdge, 16},    {MetricPage::LandscapeShape, 31},
    {MetricPage::LandscapeCoreArea, 22},    {MetricPage::LandscapeContrast, 8},
    {MetricPage::LandscapeAggregation, 30}, {MetricPage::LandscapeDiversity, 9},
    {MetricPage::CellConnectedness, 6},
};

// Rows and distinct metrics are counted separately. A page of 15 rows in which one metric appears
// twice would pass the first check and give 14 in the second.
TEST(MetricTable, EachPageOffersItsBoxes) {
    for (auto const& c : kPageCounts) {
        EXPECT_EQ(c.boxes, qtr::page_boxes(c.page).size()) << static_cast<int>(c.page);
        EXPECT_EQ(c.boxes, page_metrics(c.page).size()) << static_cast<int>(c.page);
    }
}

// All pages together offer the catalogue but its identity entries and the landscape
// connectedness, which no page shows.
TEST(MetricTable, ThePagesOfferTheWholeCatalogueButIdentitiesAndConnectedness) {
    auto const catalogue = qtr::Mk_Metrics();
    std::set<int> expected;
    for (int id : catalogue->get_IDS())
        expected.insert(id);
    // Erasing must remove exactly one entry, so an excluded id that is not in the catalogue fails
    // here instead of being passed over.
    for (int id :
         {qtr::pLID, qtr::pPID, qtr::pTYPE, qtr::cLID, qtr::cTYPE, qtr::lLID, qtr::lCONNECTEDNESS})
        ASSERT_EQ(1u, expected.erase(id)) << id;

    std::set<int> offered;
    for (auto const& box : qtr::kMetricBoxes)
        offered.insert(box.metric);
    std::vector<int> stray;
    // What is offered but not expected. This runs before the skip below because it must hold even
    // for a table that covers only some of the pages.
    std::set_difference(offered.begin(), offered.end(), expected.begin(), expected.end(),
                        std::back_inserter(stray));
    EXPECT_TRUE(stray.empty()) << stray.size() << " offered that no page may offer";

    // Completeness can be judged only when kPageCounts has a row for each page; until then the
    // test is reported as skipped, not as passed.
    if (std::size(kPageCounts) < static_cast<std::size_t>(qtr::kMetricPageCount))
        GTEST_SKIP() << "not every page has its rows yet";
    // The sum of kPageCounts: 75 on the patch pages, 109 on the class pages, 116 on the landscape
    // pages and 6 on the cell page.
    EXPECT_EQ(306u, offered.size());
    EXPECT_EQ(expected, offered);
}

// One tool tip per page, the quirks of the texts included.
TEST(MetricTable, ToolTipsAreTheRowNameAndTheColumnEnding) {
    struct Case {
        int metric;
        char const* tip;
    };
    // The texts are compared letter by letter, so a spelling such as "neareast" is part of the
    // expectation. Patch metrics have the ending with a capital, "Class-level", and class metrics
    // without, "class-level"; names with no statistic have no ending.
    const Case cases[] = {
        {qtr::pAREA_CSD, "Patch area, Class-level standard deviation"},
        {qtr::pCIRCLE, "Circumscribing circle"},
        {qtr::pCONTIG_LSD, "Contiguity index, Landscape-level standard deviation"},
        {qtr::pNCORE_CPS, "Number of core areas, Class-level percentile"},
        {qtr::pECON_LPS, "Edge contrast index, Landscape-level percentile"},
        {qtr::pSIMI_LPS, "Similarity index, Landscape-level percentile"},
        {qtr::cGYRATE_AM, "Radius of gyration, class-level area-weighted mean"},
        {qtr::cCA, "Class area"},
        {qtr::cCIRCLE_SD, "Related circumscribing circle, class-level standard deviation"},
        {qtr::cPAFRAC, "Perimeter-area fractal dimension"},
        {qtr::cCAI_CV, "Core area index, class-level coefficient of variation"},
        {qtr::cECON_RA, "Edge contrast index, class-level range"},
        {qtr::cENN_MN, "Euclidean neareast neighbor distance, class-level mean"},
        {qtr::cIJI, "Interspersion & juxtaposition index"},
    };
    for (auto const& c : cases) {
        // Looks the row up by metric, which is unambiguous because no metric has two boxes. The
        // end check that follows has to be an ASSERT, since the pointer is then dereferenced.
        auto const* box = std::find_if(std::begin(qtr::kMetricBoxes), std::end(qtr::kMetricBoxes),
                                       [&](auto const& b) { return b.metric == c.metric; });
        ASSERT_NE(std::end(qtr::kMetricBoxes), box) << c.metric;
        EXPECT_TRUE(qtr::has_tool_tips(box->page)) << c.metric;
        EXPECT_EQ(c.tip, qtr::tool_tip(*box));
    }
    // A landscape page and the cell page stand for those without tips, so has_tool_tips() cannot
    // pass by returning true for everything.
    EXPECT_FALSE(qtr::has_tool_tips(MetricPage::LandscapeCoreArea));
    EXPECT_FALSE(qtr::has_tool_tips(MetricPage::CellConnectedness));
}

// The entries of a form base's static event table.
struct Entry {
    // The functor is borrowed from the form's static table, so copying an Entry is cheap and
    // nothing here frees it.
    int id;
    wxEventType type;
    wxEventFunctor const* functor;
};

// A wxWidgets event table ends with an entry whose functor is null, which stops the loop. The link
// to the base class's table is not followed, so only the form's own entries are counted.
std::vector<Entry> entries_of(wxEventTable const& table) {
    std::vector<Entry> entries;
    for (auto const* e = table.entries; e->m_fn; ++e)
        entries.push_back({e->m_id, e->m_eventType, e->m_fn});
    return entries;
}

// How many entries bind `id` to `method` for events of `type`.
int bindings(std::vector<Entry> const& entries, int id, wxEventType type,
             wxObjectEventFunction method) {
    // The functors' own matching compares type identities that differ between the
    // toolkit's library and this program, so compare the methods.
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](Entry const& e) {
        // Id, type and method must all match. An id bound to the wrong handler, or to the right
        // one for another kind of event, therefore counts as 0.
        return e.id == id && e.type == type && e.functor->GetEvtMethod() == method;
    }));
}

// Gathers what the tests need of one form without creating a window: static tables, a function for
// the page frame and the handlers as plain method pointers. The table is a reference member, so it
// must outlive the case, as a static table does.
struct FormCase {
    MetricPage page;
    wxEventTable const& table;
    qtr::PageFrame const& (*frame)();
    wxObjectEventFunction select_all, deselect_all, invert, any_click;
    // The parameter buttons with their handlers.
    std::vector<std::pair<int, wxObjectEventFunction>> parameters;
};

// The values follow the order of FormCase's members, because aggregate initialisation goes by
// position. Arguments after the page become the parameter list; with none it is empty.
// wxCommandEventHandler turns a method into the generic type that the event table stores.
#define QTR_FORM_CASE(Form, Page, ...)                                                             \
    FormCase {                                                                                     \
        MetricPage::Page, Form::event_table(), Form::page_frame,                                   \
            wxCommandEventHandler(Form::OnBTN_SELECT_ALLClick),                                    \
            wxCommandEventHandler(Form::OnBTN_DESELECT_ALLClick),                                  \
            wxCommandEventHandler(Form::OnBTN_INVERT_SELECTIONClick),                              \
            wxCommandEventHandler(Form::OnANYClick), {                                             \
            __VA_ARGS__                                                                            \
        }                                                                                          \
    }

// Holds the sixteen patch, class and landscape forms; the cell page has none here. Id 10255 recurs
// with different meanings, a search radius on one page and an edge share on another, so an id
// identifies a button only together with its page.
std::vector<FormCase> form_cases() {
    using P = std::pair<int, wxObjectEventFunction>;
    return {
        QTR_FORM_CASE(CPNL_PatchAreaEdgeBASE, PatchAreaEdge),
        QTR_FORM_CASE(CPNL_PatchShapeBASE, PatchShape),
        QTR_FORM_CASE(CPNL_PatchCoreAreaBASE, PatchCoreArea),
        QTR_FORM_CASE(CPNL_PatchContrastBASE, PatchContrast),
        QTR_FORM_CASE(CPNL_PatchAggregationBASE, PatchAggregation,
                      P{10255, wxCommandEventHandler(
                                   CPNL_PatchAggregationBASE::OnBTN_SearchRadiusChangeClick)}),
        QTR_FORM_CASE(
            CPNL_ClassAreaEdgeBASE, ClassAreaEdge,
            P{10255, wxCommandEventHandler(CPNL_ClassAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)}),
        QTR_FORM_CASE(CPNL_ClassCoreAreaBASE, ClassCoreArea),
        QTR_FORM_CASE(CPNL_ClassContrastBASE, ClassContrast),
        QTR_FORM_CASE(
            CPNL_ClassAggregationBASE, ClassAggregation,
            P{10255,
              wxCommandEventHandler(CPNL_ClassAggregationBASE::OnBTN_SearchRadiusChangeClick)},
            P{10256, wxCommandEventHandler(CPNL_ClassAggregationBASE::OnBTN_ThresholdChangeClick)}),
        QTR_FORM_CASE(CPNL_ClassShapeBASE, ClassShape),
        QTR_FORM_CASE(
            CPNL_LandscapeAreaEdgeBASE, LandscapeAreaEdge,
            P{10255, wxCommandEventHandler(CPNL_LandscapeAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)}),
        QTR_FORM_CASE(CPNL_LandscapeShapeBASE, LandscapeShape),
        QTR_FORM_CASE(CPNL_LandscapeCoreAreaBASE, LandscapeCoreArea),
        QTR_FORM_CASE(CPNL_LandscapeContrastBASE, LandscapeContrast),
        QTR_FORM_CASE(CPNL_LandscapeAggregationBASE, LandscapeAggregation,
                      P{10255, wxCommandEventHandler(
                                   CPNL_LandscapeAggregationBASE::OnBTN_SearchRadiusChangeClick)},
                      P{10256, wxCommandEventHandler(
                                   CPNL_LandscapeAggregationBASE::OnBTN_ThresholdChangeClick)}),
        QTR_FORM_CASE(CPNL_LandscapeDiversityBASE, LandscapeDiversity,
                      P{10255, wxCommandEventHandler(
                                   CPNL_LandscapeDiversityBASE::OnBTN_MaxClassNumberChangeClick)}),
    };
}

// Works from both ends: each expected binding is looked up, and then the total is compared so that
// an entry nobody expects is found as well.
TEST(MetricForms, EveryBoxAndButtonHasItsEventTableEntry) {
    for (auto const& form : form_cases()) {
        SCOPED_TRACE(static_cast<int>(form.page));
        auto const entries = entries_of(form.table);
        auto const& frame = form.frame();
        // Exactly one: with 0 the button would do nothing, and 2 would mean a repeated entry.
        EXPECT_EQ(1, bindings(entries, frame.select_id, wxEVT_BUTTON, form.select_all));
        EXPECT_EQ(1, bindings(entries, frame.deselect_id, wxEVT_BUTTON, form.deselect_all));
        EXPECT_EQ(1, bindings(entries, frame.invert_id, wxEVT_BUTTON, form.invert));
        for (auto const& [id, handler] : form.parameters)
            EXPECT_EQ(1, bindings(entries, id, wxEVT_BUTTON, handler)) << id;

        // A shared window id has one entry per box that carries it.
        std::map<int, int> boxes_per_id;
        // Counts boxes per window id first, because looking up each box singly would expect 1
        // where an id shared by two boxes has 2 entries.
        for (auto const* box : qtr::page_boxes(form.page))
            ++boxes_per_id[box->window_id];
        for (auto const& [id, count] : boxes_per_id)
            EXPECT_EQ(count, bindings(entries, id, wxEVT_CHECKBOX, form.any_click)) << id;
        // Three selection buttons, the parameter buttons and one entry per box. For
        // PatchAggregation that is 3 + 1 + 15 = 19, for ClassAggregation 3 + 2 + 31 = 36.
        EXPECT_EQ(3 + form.parameters.size() + qtr::page_boxes(form.page).size(), entries.size());
    }
}

TEST(MetricForms, WindowIdsAreUniqueWithinAPageButConnectanceAndInterspersion) {
    for (auto const& form : form_cases()) {
        auto const& frame = form.frame();
        // Seeded with the buttons' ids, so a box that takes the id of a button is reported like
        // one that takes the id of another box.
        std::multiset<int> ids{frame.select_id, frame.deselect_id, frame.invert_id};
        for (auto const& parameter : form.parameters)
            ids.insert(parameter.first);
        std::set<int> shared;
        for (auto const* box : qtr::page_boxes(form.page)) {
            // The test for an id already present must come before the insertion, or every box
            // would find itself and count as shared.
            if (ids.count(box->window_id))
                shared.insert(box->window_id);
            ids.insert(box->window_id);
        }
        // Two pages are expected to share id 10000 and nothing else. For the others the set is
        // empty; gtest evaluates the streamed message only on failure, so *shared.begin() is never
        // read from an empty set.
        if (form.page == MetricPage::ClassAggregation ||
            form.page == MetricPage::LandscapeAggregation)
            EXPECT_EQ(std::set<int>{10000}, shared);
        else
            EXPECT_TRUE(shared.empty()) << static_cast<int>(form.page) << " " << *shared.begin();
    }
}

} // namespace
