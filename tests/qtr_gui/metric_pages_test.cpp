// The sixteen metric pages in the real view: real clicks, the parameter rows through
// their editors, the saved model file and what the command-line program makes of it.

#include "metric_pages_support.h"

#include "support/counting_tracker.h"

#include "core/metrics/metrics.h"
#include "core/model/model_ids.h"
#include "core/services/wide_narrow.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using namespace gui_test;
using namespace metric_pages;
namespace fs = std::filesystem;

// The catalogue's entries that no metric page offers: the identity entries of the result
// tables and the landscape connectedness.
std::set<int> const kNotOffered{10001, 10002, 10003, 10099, 10100, 10233, 10361};

// What the pages together offer: every patch, class and landscape metric but those.
std::set<int> offered_by_pages() {
    // The cell level is left out of the walk, so its metrics are in neither the result nor the
    // skipped ids. Tests compare this set both with the model's selection and with the rows of a
    // saved file.
    std::set<int> out;
    for (auto level : {qtr::ML_PATCH, qtr::ML_CLASS, qtr::ML_LANDSCAPE})
        for (int id : catalogue(level))
            if (!kNotOffered.count(id))
                out.insert(id);
    return out;
}

// std::set_difference needs both ranges sorted, which iterating a std::set gives. {1, 2, 3} minus
// {2, 5} is {1, 3}: ids found only in b have no effect.
std::set<int> minus(std::set<int> const& a, std::set<int> const& b) {
    std::set<int> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// The symmetric difference: what was switched off joined with what was switched on. Before {1, 2}
// and after {2, 3} gives {1, 3}, so a single click must yield a set of one.
std::set<int> toggled(std::set<int> const& before, std::set<int> const& after) {
    std::set<int> out = minus(before, after);
    for (int id : minus(after, before))
        out.insert(id);
    return out;
}

// The std::string makes the comparison go by text rather than by pointer. A name that matches no
// page throws, so a misspelt name in a test stops it instead of handing back some other page.
PageInfo const& page_named(char const* name) {
    for (auto const& page : pages())
        if (std::string(page.name) == name)
            return page;
    throw std::logic_error(name);
}

std::string metric_name(int id) {
    return qtr::to_utf8(qtr::Mk_Metrics()->get_NameOf(id));
}

// The columns of a result file that are the captions of selectable metrics of the level.
std::set<std::string> metric_columns(std::string const& path, qtr::enumMetricLevel level) {
    // Header columns that are no metric's caption, such as the identity columns, drop out here, so
    // a test can compare the rest for exact equality. Both this and captions_of() build sets, so a
    // caption that occurs twice counts once on either side.
    std::set<std::string> captions;
    for (int id : catalogue(level))
        if (!kNotOffered.count(id))
            captions.insert(qtr::to_utf8(qtr::get_NameGUI(id)));
    std::set<std::string> out;
    for (auto const& column : header_of(path))
        if (captions.count(column))
            out.insert(column);
    return out;
}

// The ids passed in mix the three levels while a result file holds one, hence the filter on the
// metric's own level before its caption is taken.
std::set<std::string> captions_of(std::set<int> const& ids, qtr::enumMetricLevel level) {
    auto const metrics = qtr::Mk_Metrics();
    std::set<std::string> out;
    for (int id : ids)
        if (metrics->get_ByIDX(id)->get_Level() == level)
            out.insert(qtr::to_utf8(qtr::get_NameGUI(id)));
    return out;
}

// Indexed directly by enumMetricLevel, so the order must follow the enum's values; the two blank
// entries fill the indexes below the patch level. The strings are the extensions of the result
// files.
std::string const kLevelFile[] = {"", "", "patch", "class", "land"};

class MetricPages : public GuiTest {
protected:
    // The run folder is made inside the scratch directory, so dir has to be set first. The base
    // class's set-up runs before either.
    void SetUp() override {
        GuiTest::SetUp();
        dir = scratch_dir();
        folder = make_run_folder(dir);
    }

    // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result.
    // The model is reached through the current document, so a reference from here must not be used
    // once close_all() has run.
    qtr::IModel_CAT& open(std::string const& path) {
        doc_manager()->CreateDocument(path, wxDOC_SILENT);
        EXPECT_NE(nullptr, document());
        frame()->Raise();
        settle(0.2);
        return *document()->m_Model;
    }

    // Reads the file on disk, not the open model, so a test must save first. A row with value 0
    // counts the same as no row at all, which leaves a save free to write either for a cleared
    // metric.
    std::set<int> rows_selected(std::string const& path) {
        std::set<int> out;
        for (auto const& row :
             sql_rows(path, "SELECT metric_idx FROM qtr_table_metrics WHERE value <> 0"))
            out.insert(std::stoi(row));
        return out;
    }

    // Has no trailing slash; the tests append "/name" themselves.
    std::string dir;
    RunFolder folder;
};

// The test does not know beforehand which metrics a page owns. It learns them from the difference
// the two buttons make and then checks that set against the level, the other pages and the
// catalogue.
TEST_F(MetricPages, TheSelectionButtonsWriteEveryBoxOfTheirPageAndNoOther) {
    auto& model = open(make_model(dir + "/m.qca"));
    std::set<int> offered;
    for (auto const& info : pages()) {
        SCOPED_TRACE(info.name);
        wxWindow* page = show_page(info);
        ASSERT_NE(nullptr, page);
        auto const boxes = boxes_of(page);
        // boxes_of() returns hidden boxes too, so this count is that of the page's boxes and not
        // of what a user sees.
        EXPECT_EQ(info.boxes, boxes.size());

        // Taken before the first button, because a page may already have metrics selected and
        // earlier pages have left their mark on the model.
        auto const before = selected(model);
        press(page, "ID_BTN_SELECT_ALL");
        auto const all = selected(model);
        press(page, "ID_BTN_DESELECT_ALL");
        auto const none = selected(model);
        // The page's metrics are those the first set and the second cleared; nothing else moved.
        std::set<int> const mine = minus(all, none);
        // As many metrics as boxes: no box is without a metric, and no two boxes share one.
        EXPECT_EQ(info.boxes, mine.size());
        // Selecting may only add, so nothing selected before may be missing afterwards.
        EXPECT_TRUE(minus(before, all).empty());
        // Clearing must leave just what other pages had. With {1, 2} selected before and a page
        // owning {2, 3}, all is {1, 2, 3}, none is {1}, and before without the page's own is {1}
        // again.
        EXPECT_EQ(minus(before, mine), none);
        for (auto* box : boxes)
            EXPECT_FALSE(box->GetValue()) << box->GetName();
        for (int id : mine) {
            EXPECT_EQ(info.level, qtr::Mk_Metrics()->get_ByIDX(id)->get_Level()) << id;
            // insert() reports false when an earlier page already gave this id, which catches a
            // metric offered twice even though the set would hide it.
            EXPECT_TRUE(offered.insert(id).second) << id << " is on two pages";
        }

        // The boxes are all clear at this point, so inverting must equal Select All, and inverting
        // once more must equal Deselect All. A mixed page is not covered by this step.
        press(page, "ID_BTN_INVERT_SELECTION");
        EXPECT_EQ(all, selected(model));
        for (auto* box : boxes)
            EXPECT_TRUE(box->GetValue()) << box->GetName();
        press(page, "ID_BTN_INVERT_SELECTION");
        EXPECT_EQ(none, selected(model));
    }
    // The fixed number is checked besides the set comparison, since a metric lost from both the
    // catalogue and the pages would leave the two sets equal.
    EXPECT_EQ(300u, offered.size());
    EXPECT_EQ(offered_by_pages(), offered);
}

TEST_F(MetricPages, EverythingSelectedIsSavedReopenedAndComputedThenClearedAgain) {
    // The arguments are search radius, threshold distance, edge share and maximum number of
    // classes, in that order. Real values are given for the four because the program is to compute
    // metrics that depend on them.
    std::string const path = make_model(dir + "/m.qca", folder.model_args(50, 30, 25, 10));
    auto& model = open(path);
    for (auto const& info : pages()) {
        wxWindow* page = show_page(info);
        ASSERT_NE(nullptr, page) << info.name;
        press(page, "ID_BTN_SELECT_ALL");
    }
    // Checked after the last page, so it also shows that selecting one page does not clear those
    // done before it.
    EXPECT_EQ(offered_by_pages(), selected(model));
    ASSERT_TRUE(document()->Save());
    EXPECT_EQ(offered_by_pages(), rows_selected(path));

    // Closing and opening again means the boxes can only be ticked from what the file holds. The
    // model reference from the first opening is not used past this point.
    close_all();
    open(path);
    for (auto const& info : pages())
        for (auto* box : boxes_of(find_page(info)))
            EXPECT_TRUE(box->GetValue()) << info.name << " " << box->GetName();

    // An empty string from run_cmd() is the success result. The last argument is the base name of
    // the output, to which ".patch", ".class" and ".land" are added below.
    ASSERT_EQ("", run_cmd(folder, path, dir + "/all"));
    for (auto level : {qtr::ML_PATCH, qtr::ML_CLASS, qtr::ML_LANDSCAPE}) {
        SCOPED_TRACE(kLevelFile[level]);
        // The comparison is for equality, so a column that should not be there fails just as a
        // missing one does.
        auto expected = captions_of(offered_by_pages(), level);
        // The analysis never writes the landscape core area percentage.
        if (level == qtr::ML_LANDSCAPE)
            expected.erase(qtr::to_utf8(qtr::get_NameGUI(qtr::lCPLAND)));
        EXPECT_EQ(expected, metric_columns(dir + "/all." + kLevelFile[level], level));
    }

    // Works on the reopened document, so clearing is tried on a selection that came from the file
    // and not from clicks.
    for (auto const& info : pages()) {
        wxWindow* page = show_page(info);
        ASSERT_NE(nullptr, page) << info.name;
        press(page, "ID_BTN_DESELECT_ALL");
    }
    ASSERT_TRUE(document()->Save());
    EXPECT_TRUE(rows_selected(path).empty());
}

// A click must write the page's boxes as a whole. To tell that from writing one metric, the model
// is first made to disagree with the boxes.
TEST_F(MetricPages, AClickOnOneBoxStoresTheWholePage) {
    auto& model = open(make_model(dir + "/m.qca"));
    for (auto const& info : pages()) {
        SCOPED_TRACE(info.name);
        wxWindow* page = show_page(info);
        ASSERT_NE(nullptr, page);
        // The page's metrics, from its own buttons.
        auto const before = selected(model);
        press(page, "ID_BTN_SELECT_ALL");
        auto const all = selected(model);
        press(page, "ID_BTN_DESELECT_ALL");
        // The model is in its cleared state here, so the difference is the page's own metrics, and
        // its boxes are all unticked.
        std::set<int> const mine = minus(all, selected(model));
        // Selected behind the page's back: the click writes the boxes over them.
        for (int id : mine)
            model.SetMetricStatus(id, true);
        // Hidden boxes are left out because a real mouse click cannot reach them.
        std::vector<wxCheckBox*> shown;
        for (auto* box : boxes_of(page))
            if (box->IsShown())
                shown.push_back(box);
        ASSERT_FALSE(shown.empty());
        // The middle of the visible boxes; for 31 boxes that is index 15. The assertion above
        // keeps the index valid.
        wxCheckBox* box = shown[shown.size() / 2];
        real_click(box);
        EXPECT_TRUE(box->GetValue()) << box->GetName();
        std::set<int> const now = selected(model);
        std::set<int> mine_now;
        for (int id : mine)
            if (now.count(id))
                mine_now.insert(id);
        // The model had the page's metrics all on and the boxes all off but the clicked one. A
        // whole-page write leaves 1; a write of the clicked metric alone would leave as many as
        // the page has, for example 15.
        EXPECT_EQ(1u, mine_now.size());
        // Other pages' metrics are as they were.
        EXPECT_EQ(minus(before, mine), minus(now, mine));
    }
}

TEST_F(MetricPages, AMixedSelectionAndTheParametersReachTheCommandLineProgramAsMade) {
    // Radius, threshold and maximum start at -1 and the edge share at 0, so the values found in
    // the file later can only have come from the dialogs.
    std::string const path = make_model(dir + "/m.qca", folder.model_args(-1, -1, 0, -1));
    auto& model = open(path);
    // Starts from what the new model already selects, not from an empty set; the clicks below are
    // then applied to it.
    std::set<int> expected = selected(model);
    for (auto const& info : pages()) {
        SCOPED_TRACE(info.name);
        wxWindow* page = show_page(info);
        ASSERT_NE(nullptr, page);
        std::vector<wxCheckBox*> shown;
        for (auto* box : boxes_of(page))
            if (box->IsShown())
                shown.push_back(box);
        // Makes sure the first and the middle box differ: with three boxes they are indexes 0 and
        // 1. If they were the same box, the second click would undo the first.
        ASSERT_GE(shown.size(), 3u);
        for (auto* box : {shown.front(), shown[shown.size() / 2]}) {
            auto const before = selected(model);
            real_click(box);
            // The metric behind a box is found from what the click changed, so no table of boxes
            // and metrics has to be repeated in the test.
            auto const changed = toggled(before, selected(model));
            ASSERT_EQ(1u, changed.size()) << box->GetName();
            int const id = *changed.begin();
            EXPECT_EQ(info.level, qtr::Mk_Metrics()->get_ByIDX(id)->get_Level());
            // Mirrors the click: erase() returns 0 for an id that was not selected, which is then
            // added. A metric selected from the start is dropped instead.
            if (!expected.erase(id))
                expected.insert(id);
        }
    }

    // The page is shown first because the button has to be on a visible page to be pressed. The
    // lambda returns nothing, which ASSERT needs.
    auto press_row = [&](char const* page_name, char const* button) {
        wxWindow* page = show_page(page_named(page_name));
        ASSERT_NE(nullptr, page);
        press(page, button);
    };
    // wxTEST_DIALOG runs the first argument and has the second answer the modal dialog that opens.
    // The empty text is what the field should show for a radius of -1.
    wxTEST_DIALOG(press_row("ID_CPNL_PATCH_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE"),
                  TypeValue("Changing search radius", "", "120"));
    wxTEST_DIALOG(press_row("ID_CPNL_CLASS_AGGREGATION", "ID_BTN_THRESHOLD_CHANGE"),
                  TypeValue("Changing threshold distance", "", "90"));
    // The share is expected to stand at 0, as the model was made, and is changed to 35.
    wxTEST_DIALOG(press_row("ID_CPNL_LANDSCAPE_AREA_EDGE", "ID_BTN_BK_BG_EDGE_CHANGE"),
                  ShareEdit(0, 35));
    wxTEST_DIALOG(press_row("ID_CPNL_LANDSCAPE_DIVERSITY", "ID_BTN_MAX_CLASS_NUMBER_CHANGE"),
                  TypeValue("Changing maximum number of classes", "", "12"));

    ASSERT_TRUE(document()->Save());
    EXPECT_EQ(expected, rows_selected(path));
    // Columns are joined with "|". The rows are, in order, the edge share, search radius,
    // threshold distance and maximum number of classes; ORDER BY keeps the comparison independent
    // of the order they were stored in.
    EXPECT_EQ((std::vector<std::string>{"30000|35.0", "30003|120.0", "30006|90.0", "30009|12.0"}),
              sql_rows(path, "SELECT numeric_idx, value FROM qtr_table_numerics WHERE numeric_idx "
                             "IN (30000, 30003, 30006, 30009) ORDER BY numeric_idx"));

    // The same metrics and values through the test-support program.
    std::vector<std::string> args = folder.model_args(120, 90, 35, 12);
    // The presets are taken out first so that the reference selects only what is expected. One
    // that is still wanted, say pAREA, is named again by the loop that follows.
    for (char const* preset : {"pAREA", "pPERIM", "cCA", "lTA", "lNP"})
        args.insert(args.end(), {"--no-metric", preset});
    for (int id : expected)
        args.insert(args.end(), {"--metric", metric_name(id)});
    std::string const reference = make_model(dir + "/reference.qca", args);

    // Both models run against the same folder, so a difference in the results must come from the
    // model files.
    ASSERT_EQ("", run_cmd(folder, path, dir + "/gui"));
    ASSERT_EQ("", run_cmd(folder, reference, dir + "/reference"));
    // Comparing the columns first names the metric that is missing or extra, which the comparison
    // of whole files below could not do.
    for (auto level : {qtr::ML_PATCH, qtr::ML_CLASS, qtr::ML_LANDSCAPE})
        EXPECT_EQ(captions_of(expected, level),
                  metric_columns(dir + "/gui." + kLevelFile[level], level))
            << kLevelFile[level];
    // Two empty files would also be equal, hence the check that there is content. EXPECT_TRUE on
    // the comparison keeps gtest from printing both files when they differ.
    for (char const* ext : {"patch", "class", "land", "adj"}) {
        std::string const made = read_file(dir + "/gui." + ext);
        EXPECT_FALSE(made.empty()) << ext;
        EXPECT_TRUE(made == read_file(dir + "/reference." + ext)) << ext;
    }
}

// The parameter sentences of the pages that show them.
struct Sentences {
    // Keyed by page name, with an entry only for pages that show the sentence. The controls belong
    // to the open view and must not be used after it closes.
    std::map<std::string, wxStaticText*> radius, threshold, edge, classes;
};

// Finds the controls by how their text begins, so it has to run before mark() overwrites the
// labels.
Sentences find_sentences() {
    Sentences s;
    for (auto const& info : pages()) {
        wxWindow* page = find_page(info);
        if (auto* t = text_of(page, "Search radius is"))
            s.radius[info.name] = t;
        if (auto* t = text_of(page, "Threshold distance is"))
            s.threshold[info.name] = t;
        // The edge sentence begins differently by share: 100 reads "Count all" and 35 reads "Count
        // only". All the forms are tried so that the search works for any starting value.
        for (char const* start : {"Do not count any", "Count all", "Count only"})
            if (auto* t = text_of(page, start))
                s.edge[info.name] = t;
        if (auto* t = text_of(page, "The maximum number of classes is"))
            s.classes[info.name] = t;
    }
    return s;
}

// Marks every sentence, so that a rewritten one shows.
void mark(Sentences const& s) {
    for (auto const* group : {&s.radius, &s.threshold, &s.edge, &s.classes})
        for (auto const& [name, text] : *group)
            text->SetLabel("marked");
}

std::map<std::string, wxString> labels(std::map<std::string, wxStaticText*> const& group) {
    std::map<std::string, wxString> out;
    for (auto const& [name, text] : group)
        out[name] = text->GetLabel();
    return out;
}

// Builds the expected counterpart of labels() with the same keys, so a failure names the page that
// is wrong. For an empty group both maps are empty and equal, which is why the test checks the
// group sizes first.
std::map<std::string, wxString> all_are(std::map<std::string, wxStaticText*> const& group,
                                        wxString const& text) {
    std::map<std::string, wxString> out;
    for (auto const& [name, control] : group)
        out[name] = text;
    return out;
}

TEST_F(MetricPages, ParameterChangesRelabelThePagesThatShowThem) {
    // Four different starting values, so a sentence filled from the wrong parameter would show.
    auto& model = open(
        make_model(dir + "/m.qca",
                   {"--numeric", "pclSEARCH_RADIUS=40", "--numeric", "clTHRESHOLD_DISTANCE=20",
                    "--numeric", "clBGND_PART_EDGE_VAL=100", "--numeric", "lMAX_CLASS_NUMBER=7"}));
    Sentences const s = find_sentences();
    EXPECT_EQ(
        (std::vector<std::string>{"ID_CPNL_CLASS_AGGREGATION", "ID_CPNL_LANDSCAPE_AGGREGATION",
                                  "ID_CPNL_PATCH_AGGREGATION"}),
        [&] {
            std::vector<std::string> names;
            for (auto const& [name, text] : s.radius)
                names.push_back(name);
            return names;
        }());
    EXPECT_EQ(2u, s.threshold.size());
    EXPECT_EQ(2u, s.edge.size());
    EXPECT_EQ(1u, s.classes.size());
    EXPECT_EQ(all_are(s.radius, "Search radius is 40.00."), labels(s.radius));
    EXPECT_EQ(all_are(s.edge, "Count all background / boundary interface as edge."),
              labels(s.edge));

    // Installed only after the model is open, so that calls made while loading are not counted.
    // The counts below are running totals.
    qtr_test::ScopedTracker counting;
    auto const& tracker = *counting.tracker;
    // Marks before the page is shown, so a label rewritten by merely showing the page would be
    // noticed as well as one rewritten by the dialog.
    auto change = [&](char const* page_name, char const* button, auto&& expectation) {
        mark(s);
        wxWindow* page = show_page(page_named(page_name));
        ASSERT_NE(nullptr, page);
        wxTEST_DIALOG(press(page, button), expectation);
    };

    // A new radius on the patch page: every radius sentence, and the threshold sentences
    // that follow it on the class and landscape pages.
    change("ID_CPNL_PATCH_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE",
           TypeValue("Changing search radius", "40.00", "150"));
    EXPECT_EQ(all_are(s.radius, "Search radius is 150.00."), labels(s.radius));
    EXPECT_EQ(all_are(s.threshold, "Threshold distance is 20.00."), labels(s.threshold));
    EXPECT_EQ(all_are(s.edge, "marked"), labels(s.edge));
    EXPECT_EQ(all_are(s.classes, "marked"), labels(s.classes));
    // One stored value is one call to the tracker, however many pages were relabelled.
    EXPECT_EQ(1u, tracker.calls.size());

    // A new threshold on the class page: the threshold sentences only.
    change("ID_CPNL_CLASS_AGGREGATION", "ID_BTN_THRESHOLD_CHANGE",
           TypeValue("Changing threshold distance", "20.00", "90"));
    EXPECT_EQ(all_are(s.threshold, "Threshold distance is 90.00."), labels(s.threshold));
    EXPECT_EQ(all_are(s.radius, "marked"), labels(s.radius));

    // A new edge share on the landscape page reaches the class page.
    change("ID_CPNL_LANDSCAPE_AREA_EDGE", "ID_BTN_BK_BG_EDGE_CHANGE", ShareEdit(100, 35));
    EXPECT_EQ(all_are(s.edge, "Count only 35% background / boundary interface as edge."),
              labels(s.edge));
    EXPECT_EQ(all_are(s.radius, "marked"), labels(s.radius));
    EXPECT_EQ(all_are(s.threshold, "marked"), labels(s.threshold));

    // A new maximum relabels the Diversity page alone.
    change("ID_CPNL_LANDSCAPE_DIVERSITY", "ID_BTN_MAX_CLASS_NUMBER_CHANGE",
           TypeValue("Changing maximum number of classes", "7", "12"));
    EXPECT_EQ(all_are(s.classes, "The maximum number of classes is 12."), labels(s.classes));
    for (auto const* group : {&s.radius, &s.threshold, &s.edge})
        EXPECT_EQ(all_are(*group, "marked"), labels(*group));
    // The threshold, the edge share and the maximum added one call each to the first: 1 + 3 = 4.
    EXPECT_EQ(4u, tracker.calls.size());

    // The radius unchanged: nothing stored, nothing sent.
    change("ID_CPNL_CLASS_AGGREGATION", "ID_BTN_SEARCH_RADIUS_CHANGE",
           TypeValue("Changing search radius", "150.00", "150.00"));
    // Still marked, so accepting the same radius does not even refresh the page whose button was
    // pressed.
    EXPECT_EQ(all_are(s.radius, "marked"), labels(s.radius));
    // The edge share unchanged: stored again and announced, the tracker not told.
    change("ID_CPNL_CLASS_AREA_EDGE", "ID_BTN_BK_BG_EDGE_CHANGE", ShareEdit(35, 35));
    EXPECT_EQ(all_are(s.edge, "Count only 35% background / boundary interface as edge."),
              labels(s.edge));
    EXPECT_EQ(all_are(s.radius, "marked"), labels(s.radius));
    // Still 4, although the edge labels were rewritten: refreshing the pages and telling the
    // tracker are separate effects.
    EXPECT_EQ(4u, tracker.calls.size());

    // Starts at 0 so that the final check cannot pass unless the model supplies the value.
    double radius = 0;
    model.GetDoubleProperty(qtr::pclSEARCH_RADIUS, radius);
    EXPECT_EQ(150.0, radius);
}

// Since a click writes the whole page, a box the user cannot see is written too. It must therefore
// carry the loaded value, or a click elsewhere on the page would clear it.
TEST_F(MetricPages, TheHiddenCorePercentageKeepsALoadedSelection) {
    auto& model = open(make_model(dir + "/m.qca", {"--metric", "lCPLAND"}));
    PageInfo const& info = page_named("ID_CPNL_LANDSCAPE_CORE_AREA");
    wxWindow* page = show_page(info);
    ASSERT_NE(nullptr, page);
    // The leading space is part of the name searched for; without it the lookup asks for a
    // different name. The cast gives null if the window found is not a check box.
    auto* hidden = dynamic_cast<wxCheckBox*>(find_named(" IDC_CHECK_CPLAND", page));
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(hidden->IsEnabled());
    EXPECT_TRUE(hidden->GetValue());
    // Clicks a different, visible box, so lCPLAND can only keep its selection through the hidden
    // box's value.
    real_click(find_named("IDC_CHECK_TCA", page));
    bool on = false;
    model.GetMetricStatus(qtr::lTCA, on);
    EXPECT_TRUE(on);
    model.GetMetricStatus(qtr::lCPLAND, on);
    EXPECT_TRUE(on);
}

} // namespace
