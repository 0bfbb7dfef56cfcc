// The sixteen metric pages in the running view: each on screen, every box shown with its
// tool tip (none on the landscape pages), each unlabelled box under its column's header; a
// picture of each.

#include "gui_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/panels/metric_form.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/toolbook.h>

#include <filesystem>

namespace {

using namespace gui_test;

// The header a box's column stands under, by its names on the pages.
std::vector<wxString> header_names(qtr::BoxColumn column) {
    // The names are tried in this order by the test, and the first one found on the page is the
    // header. Only the AM column has two, so a page may use either. An empty answer means the
    // column has no header, and the box must then carry its own label.
    switch (column) {
    case qtr::BoxColumn::CSD:
        return {"IDC_STATIC_CSD"};
    case qtr::BoxColumn::CPS:
        return {"IDC_STATIC_CPS"};
    case qtr::BoxColumn::LSD:
        return {"IDC_STATIC_LSD"};
    case qtr::BoxColumn::LPS:
        return {"IDC_STATIC_LPS"};
    case qtr::BoxColumn::MN:
        return {"IDC_STATIC_MEAN"};
    case qtr::BoxColumn::AM:
        return {"IDC_STATIC_AMN", "IDC_STATIC_AM"};
    case qtr::BoxColumn::MD:
        return {"IDC_STATIC_MD"};
    case qtr::BoxColumn::RA:
        return {"IDC_STATIC_RA"};
    case qtr::BoxColumn::SD:
        return {"IDC_STATIC_SD"};
    case qtr::BoxColumn::CV:
        return {"IDC_STATIC_CV"};
    default:
        return {};
    }
}

// One page to visit: the window name of its notebook, its index there, its own window name and the
// name of its picture. The tab must be the page's real index, since show() selects by it and
// checks nothing against the name.
struct PageCase {
    char const* notebook;
    int tab;
    char const* name;
    char const* picture;
};

class MetricPagesOnScreen : public GuiTest {
protected:
    // The base set-up runs first, and the view is used only after the document has been created. A
    // failed assertion here keeps the test body from running, so the tests can rely on view().
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
        // The setup pages as narrow as they go, so that the widest metric page fits.
        auto* splitter = dynamic_cast<wxSplitterWindow*>(view()->m_NotebookOptions->GetParent());
        // The sash belongs to the direct parent of the options notebook. If that notebook gets
        // another parent, the cast gives null and the set-up stops here, before the pointer is
        // used.
        ASSERT_NE(nullptr, splitter);
        splitter->SetSashPosition(150);
        // The pointer off the pages, so that no tool tip covers a picture.
        wxUIActionSimulator().MouseMove(wxPoint(1, 1));
    }

    // Brings the notebook's tab to the front and answers its page once it is shown.
    qtr::CMetricForm* show(PageCase const& c) {
        // Null if no window has the name or if it is not a notebook; the callers assert on the
        // answer.
        auto* notebook = dynamic_cast<wxNotebook*>(find_named(c.notebook));
        if (!notebook)
            return nullptr;
        // A page lies two levels deep, a tab of a notebook that is itself a tab of the toolbook.
        // Both have to be selected, or the page stays behind another one and the wait below runs
        // out.
        view()->m_Toolbook->SetSelection(view()->m_Toolbook->FindPage(notebook));
        notebook->SetSelection(c.tab);
        auto* page = dynamic_cast<qtr::CMetricForm*>(notebook->GetPage(c.tab));
        EXPECT_EQ(notebook->GetCurrentPage(), notebook->GetPage(c.tab));
        EXPECT_EQ(view()->m_Toolbook->GetCurrentPage(), notebook);
        // A page of another class and a page that does not appear in time both answer null, so a
        // caller never measures a page that is not on screen.
        if (!page || !wait_until([&] { return page->IsShownOnScreen(); }))
            return nullptr;
        // The screen keeps the previous tab's pixels until the frame is drawn again.
        settle(0.5);
        return page;
    }
};

TEST_F(MetricPagesOnScreen, EveryBoxShowsUnderItsHeaderWithItsToolTip) {
    // The class shape page comes last among the class pages although its tab is 1. The order is
    // free, because show() selects each page by its index.
    const PageCase cases[] = {
        {"ID_NOTEBOOK_PATCH", 0, "ID_CPNL_PATCH_AREA_EDGE", "metric_page_patch_area_edge"},
        {"ID_NOTEBOOK_PATCH", 1, "ID_CPNL_PATCH_SHAPE", "metric_page_patch_shape"},
        {"ID_NOTEBOOK_PATCH", 2, "ID_CPNL_PATCH_CORE_AREA", "metric_page_patch_core_area"},
        {"ID_NOTEBOOK_PATCH", 3, "ID_CPNL_PATCH_CONTRAST", "metric_page_patch_contrast"},
        {"ID_NOTEBOOK_PATCH", 4, "ID_CPNL_PATCH_AGGREGATION", "metric_page_patch_aggregation"},
        {"ID_NOTEBOOK_CLASS", 0, "ID_CPNL_CLASS_AREA_EDGE", "metric_page_class_area_edge"},
        {"ID_NOTEBOOK_CLASS", 2, "ID_CPNL_CLASS_CORE_AREA", "metric_page_class_core_area"},
        {"ID_NOTEBOOK_CLASS", 3, "ID_CPNL_CLASS_CONTRAST", "metric_page_class_contrast"},
        {"ID_NOTEBOOK_CLASS", 4, "ID_CPNL_CLASS_AGGREGATION", "metric_page_class_aggregation"},
        {"ID_NOTEBOOK_CLASS", 1, "ID_CPNL_CLASS_SHAPE", "metric_page_class_shape"},
        {"ID_NOTEBOOK_LANDSCAPE", 0, "ID_CPNL_LANDSCAPE_AREA_EDGE",
         "metric_page_landscape_area_edge"},
        {"ID_NOTEBOOK_LANDSCAPE", 1, "ID_CPNL_LANDSCAPE_SHAPE", "metric_page_landscape_shape"},
        {"ID_NOTEBOOK_LANDSCAPE", 2, "ID_CPNL_LANDSCAPE_CORE_AREA",
         "metric_page_landscape_core_area"},
        {"ID_NOTEBOOK_LANDSCAPE", 3, "ID_CPNL_LANDSCAPE_CONTRAST",
         "metric_page_landscape_contrast"},
        {"ID_NOTEBOOK_LANDSCAPE", 4, "ID_CPNL_LANDSCAPE_AGGREGATION",
         "metric_page_landscape_aggregation"},
        {"ID_NOTEBOOK_LANDSCAPE", 5, "ID_CPNL_LANDSCAPE_DIVERSITY",
         "metric_page_landscape_diversity"},
    };
    // A folder that is there already is no error, so repeated runs can share it.
    std::filesystem::create_directories(QTR_GUI_OUTPUT_DIR);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        qtr::CMetricForm* page = show(c);
        // This ends the whole test, so the pages after a missing one are not looked at.
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(c.name, page->GetName());
        // The table and the box pointers run in parallel: entry i of one describes entry i of the
        // other. The name comparison below would show a shift between them.
        for (std::size_t i = 0; i < page->m_Table.size(); ++i) {
            qtr::MetricBox const& row = *page->m_Table[i];
            wxCheckBox* box = page->m_BoxPointers[i];
            ASSERT_NE(nullptr, box) << row.name;
            EXPECT_EQ(row.name, box->GetName());
            // The landscape pages show no tool tips.
            EXPECT_EQ(qtr::has_tool_tips(row.page) ? qtr::tool_tip(row) : std::string(),
                      box->GetToolTipText())
                << row.name;
            // The landscape core area percentage is never computed: its box stays hidden.
            if (row.metric == qtr::lCPLAND) {
                // A hidden box has no place to measure, so the loop goes on before the checks of
                // position and header, which it could not pass.
                EXPECT_FALSE(box->IsShown());
                EXPECT_FALSE(box->IsEnabled());
                continue;
            }
            // The page scrolls: each box is brought into view first.
            reveal(box);
            // Measured only after the box has been brought into view, since scrolling moves it.
            // The header is measured later with the same scroll position, so the two rectangles
            // can be compared.
            wxRect const r = on_screen(box);
            EXPECT_TRUE(box->IsShownOnScreen()) << row.name;
            // The visible part of the scrolled window in screen coordinates, the same system as
            // the box's rectangle.
            wxRect const shown(page->m_Scrolled->ClientToScreen(wxPoint()),
                               page->m_Scrolled->GetClientSize());
            // A box wider than the window can never lie inside it, so it is enough that its left
            // edge is not cut off. With a window 600 wide at x 100, a box 700 wide passes at x 100
            // and fails at 90.
            EXPECT_TRUE(shown.Contains(r) || (r.width > shown.width && r.x >= shown.x)) << row.name;
            auto const names = header_names(row.column);
            if (names.empty()) {
                EXPECT_EQ(row.label, box->GetLabelText()) << row.name;
                continue;
            }
            EXPECT_EQ("", box->GetLabelText()) << row.name;
            wxWindow* header = nullptr;
            // The first name found wins, and later names are looked up only while there is no
            // header. The search stays within this page, because the same header names serve for
            // every page.
            for (auto const& name : names)
                if (!header)
                    header = find_named(name, page);
            ASSERT_NE(nullptr, header) << row.name;
            wxRect const h = on_screen(header);
            // The middle has to fall within the header's width, the right end excluded. A box at x
            // 100, 20 wide, has its middle at 110: a header at 90, 40 wide, covers it, while one
            // at 70 ends before it.
            int const middle = r.x + r.width / 2;
            EXPECT_TRUE(middle >= h.x && middle < h.x + h.width)
                << row.name << " at " << middle << ", header " << h.x << "+" << h.width;
            EXPECT_GT(r.y, h.y) << row.name;
        }
        // Reveal may have left the page scrolled anywhere; the picture is taken from the top left,
        // after a pause for redrawing.
        page->m_Scrolled->Scroll(0, 0);
        settle(0.3);
        EXPECT_TRUE(page_picture(page, c.picture));
    }
}

// Each parameter row's sentence stands beside its "..." button, as a new model shows it;
// a picture of each row, the page scrolled so that it shows.
TEST_F(MetricPagesOnScreen, EachSentenceStandsBesideItsButton) {
    // Here the picture in the page case names the row, not the page. An empty sentence name means
    // that the sentence is found by its text alone.
    struct Row {
        PageCase page;
        wxString sentence_name;
        char const* button_name;
        char const* text;
    };
    const Row rows[] = {
        {{"ID_NOTEBOOK_PATCH", 4, "ID_CPNL_PATCH_AGGREGATION", "metric_row_patch_search_radius"},
         "IDC_LBL_SEARCH_RADIUS",
         "ID_BTN_SEARCH_RADIUS_CHANGE",
         "Search radius is unknown."},
        {{"ID_NOTEBOOK_CLASS", 0, "ID_CPNL_CLASS_AREA_EDGE", "metric_row_class_edge_share"},
         "",
         "ID_BTN_BK_BG_EDGE_CHANGE",
         "Do not count any background / boundary interface as edge."},
        {{"ID_NOTEBOOK_CLASS", 4, "ID_CPNL_CLASS_AGGREGATION", "metric_row_class_search_radius"},
         "ID_LBL_SEARCH_RADIUS",
         "ID_BTN_SEARCH_RADIUS_CHANGE",
         "Search radius is unknown."},
        {{"ID_NOTEBOOK_CLASS", 4, "ID_CPNL_CLASS_AGGREGATION", "metric_row_class_threshold"},
         "IDC_STATIC",
         "ID_BTN_THRESHOLD_CHANGE",
         "Threshold distance is unknown."},
        {{"ID_NOTEBOOK_LANDSCAPE", 0, "ID_CPNL_LANDSCAPE_AREA_EDGE",
          "metric_row_landscape_edge_share"},
         "",
         "ID_BTN_BK_BG_EDGE_CHANGE",
         "Do not count any background / boundary interface as edge."},
        {{"ID_NOTEBOOK_LANDSCAPE", 4, "ID_CPNL_LANDSCAPE_AGGREGATION",
          "metric_row_landscape_search_radius"},
         "ID_LBL_SEARCH_RADIUS",
         "ID_BTN_SEARCH_RADIUS_CHANGE",
         "Search radius is unknown."},
        {{"ID_NOTEBOOK_LANDSCAPE", 4, "ID_CPNL_LANDSCAPE_AGGREGATION",
          "metric_row_landscape_threshold"},
         "IDC_STATIC",
         "ID_BTN_THRESHOLD_CHANGE",
         "Threshold distance is unknown."},
        {{"ID_NOTEBOOK_LANDSCAPE", 5, "ID_CPNL_LANDSCAPE_DIVERSITY",
          "metric_row_landscape_max_classes"},
         "IDC_STATIC_NCLASSES",
         "ID_BTN_MAX_CLASS_NUMBER_CHANGE",
         "The maximum number of classes is unknown."},
    };
    for (auto const& row : rows) {
        // The picture name tells the rows apart where the page name cannot, as two rows share
        // ID_CPNL_CLASS_AGGREGATION.
        SCOPED_TRACE(row.page.picture);
        qtr::CMetricForm* page = show(row.page);
        ASSERT_NE(nullptr, page);
        wxWindow* button = find_named(row.button_name, page);
        ASSERT_NE(nullptr, button);
        // The edge-share sentence has the toolkit's static name; it is the button's neighbour.
        wxWindow* sentence = nullptr;
        // Only direct children of the scrolled window are searched. The text must match exactly,
        // and the name too where the row gives one.
        for (wxWindow* child : page->m_Scrolled->GetChildren())
            if (child->GetLabel() == row.text &&
                (row.sentence_name.empty() || child->GetName() == row.sentence_name))
                sentence = child;
        ASSERT_NE(nullptr, sentence);

        int x = 0, y = 0;
        // The button's position is relative to the current scroll position, while Scroll needs a
        // place on the whole page.
        page->m_Scrolled->CalcUnscrolledPosition(button->GetPosition().x, 0, &x, &y);
        // Scrolls right just far enough to leave 20 pixels after the button. With the button at x
        // 700, 30 wide, and a view of 600, that is 150; at x 400 the sum is -150 and the page
        // stays at 0.
        page->m_Scrolled->Scroll(
            std::max(0, x + button->GetSize().x + 20 - page->m_Scrolled->GetClientSize().x), 0);
        settle(0.5);
        wxRect const s = sentence->GetScreenRect(), b = button->GetScreenRect();
        EXPECT_TRUE(page->m_Scrolled->GetScreenRect().Contains(b));
        EXPECT_TRUE(page->m_Scrolled->GetScreenRect().Contains(s));
        // GetRight is the last column inside the rectangle. A sentence at x 100, 200 wide, ends at
        // 299, so a button at 310 is 11 away and passes both this check and the limit of 30.
        EXPECT_LE(s.GetRight(), b.x);
        EXPECT_LT(b.x - s.GetRight(), 30);
        // Two spans overlap when each starts before the other ends, so sentence and button need
        // not have the same height or top.
        EXPECT_TRUE(s.y < b.GetBottom() && b.y < s.GetBottom());
        EXPECT_TRUE(page_picture(page, row.page.picture));
        // The next row may be on the same page, and it starts again from the top left.
        page->m_Scrolled->Scroll(0, 0);
    }
}

} // namespace
