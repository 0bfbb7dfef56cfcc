/*
 * Compares the metric registry with a hand-kept CSV in both directions: each CSV row must be found
 * in the registry, and each registry slot without a row must be empty. The suite loads the rows
 * once and only reads them afterwards, while each test gets its own registry and may select
 * metrics freely. Totals such as 313 rows and 388 keys are written out as numbers too, so an entry
 * dropped from both sides is still noticed.
 */
#include "core/metrics/metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the fixture file, written out from the published metric lists by hand,
// apart from the table the catalogue is built from.
struct SFixtureRow {
    int id = 0;
    qtr::enumMetricLevel level = qtr::ML_CELL;
    std::wstring name;
    std::wstring alternative;
    int requires_id = 0;
    bool mwa = true;
};

// Converts one byte to one wide character without decoding, so the CSV has to stay plain ASCII; a
// multi-byte UTF-8 character would come out as several wide ones.
std::wstring widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void. An
// unreadable file is therefore reported and yields no rows, while an unknown level word or a
// malformed number throws from at() or stoi.
std::vector<SFixtureRow> read_fixture() {
    const std::string path = std::string(QTR_TEST_SOURCE_DIR) + "/catalogue.csv";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    const std::map<std::string, qtr::enumMetricLevel> levels = {{"cell", qtr::ML_CELL},
                                                                {"patch", qtr::ML_PATCH},
                                                                {"class", qtr::ML_CLASS},
                                                                {"landscape", qtr::ML_LANDSCAPE}};
    std::vector<SFixtureRow> rows;
    std::string line;
    std::getline(in, line); // header
    int line_no = 1;
    while (std::getline(in, line)) {
        ++line_no;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, ','))
            f.push_back(field);
        // std::getline yields nothing after a final comma, so a row whose last field is empty
        // arrives with five fields; the added one later reads as mwa false.
        if (f.size() == 5)
            f.push_back(""); // trailing empty field
        EXPECT_EQ(f.size(), 6u) << path << ":" << line_no;
        // The count is already reported; skipping the row keeps f[0] to f[5] within bounds.
        if (f.size() != 6)
            continue;
        SFixtureRow r;
        r.id = std::stoi(f[0]);
        r.level = levels.at(f[1]);
        r.name = widen(f[2]);
        r.alternative = widen(f[3]);
        r.requires_id = f[4].empty() ? 0 : std::stoi(f[4]);
        r.mwa = f[5] == "1";
        rows.push_back(r);
    }
    return rows;
}

// Indexed by level number: 1 cell, 2 patch, 3 class, 4 landscape. Slot 0 only fills the place
// below the first level.
const wchar_t kPrefix[] = {L'?', L'x', L'p', L'c', L'l'};

// The rows sit behind a pointer so that the CSV is read when the suite starts, where a failed
// EXPECT is reported, and not during static initialisation. gtest builds a new fixture object for
// each test, which is what makes reg fresh each time.
class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture = new std::vector<SFixtureRow>(read_fixture()); }
    static void TearDownTestSuite() { delete fixture; }
    static std::vector<SFixtureRow>* fixture;
    std::shared_ptr<qtr::IMetrics> reg = qtr::Mk_Metrics();
};
std::vector<SFixtureRow>* Catalogue::fixture = nullptr;

TEST_F(Catalogue, EveryFixtureEntryIsRegisteredAsListed) {
    // Stops here on a wrong row count, as the loop over an empty fixture would pass without
    // checking anything.
    ASSERT_EQ(fixture->size(), 313u);
    for (const SFixtureRow& r : *fixture) {
        SCOPED_TRACE(r.id);
        auto rec = reg->get_ByIDX(r.id);
        EXPECT_TRUE(rec);
        if (!rec)
            continue;
        // The record holds the short number, 4 for 10004, while the registry calls below take the
        // full identifier.
        EXPECT_EQ(rec->get_ID(), r.id - 10000);
        EXPECT_EQ(rec->get_Level(), r.level);
        EXPECT_EQ(rec->get_Name(), r.name);
        EXPECT_EQ(rec->get_Name(), kPrefix[r.level] + rec->get_Caption());
        EXPECT_EQ(rec->does_MWA(), r.mwa);
        EXPECT_EQ(reg->get_NameOf(r.id), r.name);
        EXPECT_EQ(qtr::get_NameGUI(r.id), rec->get_Caption());
        EXPECT_EQ(reg->name_2_id(r.name), r.id);
        EXPECT_TRUE(reg->exists(r.id));
        // An alternative is a second key for the same identifier. Empty means there is none, and
        // the empty string must not be looked up as a key.
        if (!r.alternative.empty()) {
            EXPECT_EQ(reg->name_2_id(r.alternative), r.id);
            EXPECT_TRUE(reg->exists(r.alternative));
        }
        // A caption is never a key, also where it differs from every name.
        EXPECT_EQ(reg->name_2_id(rec->get_Caption()), -1);
    }
}

TEST_F(Catalogue, SlotsAreFilledExactlyForTheListedIdentifiers) {
    std::set<int> listed;
    for (const SFixtureRow& r : *fixture)
        listed.insert(r.id);
    // Walks 10000 up to but not including 10383. With 313 identifiers listed, 70 slots, 10034
    // among them, must give neither a record nor a caption.
    for (int n = reg->idx_bgn(); n < reg->idx_end(); ++n) {
        EXPECT_EQ(static_cast<bool>(reg->get_ByIDX(n)), listed.count(n) == 1) << n;
        EXPECT_EQ(qtr::get_NameGUI(n) != L"BAD_ID_VALUE", listed.count(n) == 1) << n;
    }
    // Short numbers reach the same slots: 1 stands for 10001 and 382 for 10382.
    EXPECT_EQ(reg->get_ByIDX(1)->get_Name(), L"pLID");
    EXPECT_EQ(reg->get_ByIDX(382)->get_Name(), L"xKCWEDI");
}

TEST_F(Catalogue, IdentifiersAscendWithTheLevelsInterleavedAtTheEnd) {
    const std::vector<int>& ids = reg->get_IDS();
    std::vector<int> expected;
    for (const SFixtureRow& r : *fixture)
        expected.push_back(r.id);
    // Only the expected list is sorted, so the CSV may keep any row order while the registry's own
    // list must already ascend.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    ASSERT_EQ(ids.size(), 313u);
    // Positions 77 and 78 are the seam between the last of the 78 patch metrics, pECON_LPS, and
    // the first class metric, cLID.
    EXPECT_EQ(ids[77], 10098);
    EXPECT_EQ(ids[78], 10099);
    // Here the level no longer follows from the identifier range: 10373 is landscape, 10374 class,
    // 10375 landscape, 10376 class, and 10377 starts the cell metrics.
    const std::vector<int> last_ten(ids.end() - 10, ids.end());
    EXPECT_EQ(last_ten, (std::vector<int>{10373, 10374, 10375, 10376, 10377, 10378, 10379, 10380,
                                          10381, 10382}));
}

TEST_F(Catalogue, CountsPerLevelWithEverythingSelected) {
    for (int id : reg->get_IDS())
        ASSERT_EQ(reg->SetStatus(id, true), 1);
    // Indexed by level, with slot 0 unused; 6 + 78 + 111 + 118 gives the 313 entries.
    const int expected[] = {0, 6, 78, 111, 118};
    std::map<int, int> listed;
    for (const SFixtureRow& r : *fixture)
        ++listed[r.level];
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(listed[level], expected[level]);
        EXPECT_EQ(reg->get_MetricCount(level, true), expected[level]);
        EXPECT_EQ(reg->get_MetricCount(level, false), expected[level]);
    }
}

TEST_F(Catalogue, NameMapHoldsNamesAndAlternativesOnly) {
    std::set<std::wstring> keys;
    for (const SFixtureRow& r : *fixture) {
        keys.insert(r.name);
        if (!r.alternative.empty())
            keys.insert(r.alternative);
    }
    // The 313 main names plus 75 alternatives that differ from all of them.
    EXPECT_EQ(keys.size(), 388u);

    // Near misses of real keys: mixed alternative forms, captions, wrong case, empty.
    const wchar_t* not_keys[] = {L"cPARATIO_AM",    L"cSQUARE_AM",  L"cSIMILAR_AM",
                                 L"cEDGECON_AM",    L"cSIMI_AMN",   L"cECON_AMN",
                                 L"lPARATIO_AM",    L"lSQUARE_AM",  L"lSIMILAR_AM",
                                 L"lEDGECON_AM",    L"pSQUARE_AMN", L"pPARATIO",
                                 L"pSIMILAR",       L"pEDGECON",    L"cCWEDN",
                                 L"AREA",           L"GYRATE_AM",   L"LID",
                                 L"parea",          L"PAREA",       L"",
                                 L"lCONNECTEDNESSS"};
    // Each near miss is first looked up in the CSV's own keys, so an entry that is a real key
    // shows up as a mistake in this list and not in the registry.
    for (const wchar_t* k : not_keys) {
        EXPECT_EQ(keys.count(k), 0u) << k;
        EXPECT_FALSE(reg->exists(std::wstring(k))) << k;
        EXPECT_EQ(reg->name_2_id(k), -1) << k;
    }

    struct SAlias {
        const wchar_t* key;
        int id;
        const wchar_t* name;
    };
    const SAlias aliases[] = {{L"cAREA_AMN", 10110, L"cAREA_AM"},
                              {L"pSQUARE_CSD", 10040, L"pCIRCLE_CSD"},
                              {L"cCONNECTANCE", 10227, L"cCONNECT"},
                              {L"lEDGECON_CV", 10355, L"lECON_CV"},
                              {L"lCONNECTEDNESS", 10361, L"lCONNECTEDNESS"}};
    // An alias may have another stem than the main name: pSQUARE_CSD leads to 10040, and asking
    // for the name of 10040 gives pCIRCLE_CSD.
    for (const SAlias& a : aliases) {
        const int id = reg->name_2_id(a.key);
        EXPECT_EQ(id, a.id) << a.key;
        EXPECT_EQ(reg->get_NameOf(id), a.name);
    }
}

TEST_F(Catalogue, RequirementRowsMatchTheFixture) {
    // The record keeps its list without showing it; check the rows it is made from.
    std::map<int, std::pair<int, bool>> table;
// Each table row expands to one assignment into the map, keeping just the requirement and the mwa
// flag. The using directive stays inside its own block so that names from qtr are visible to the
// rows and not to the rest of the test.
#define QTR_METRIC(id, level, name, alt, req, mwa) table[id] = {req, mwa};
    {
        using namespace qtr;
#include "core/metrics/metric_table.def"
    }
#undef QTR_METRIC
    int with_list = 0;
    for (const SFixtureRow& r : *fixture) {
        EXPECT_EQ(table.at(r.id).first, r.requires_id) << r.id;
        // The comparison adds 0 or 1, so this counts the rows that name a required metric.
        with_list += r.requires_id != 0;
    }
    EXPECT_EQ(with_list, 108);
    EXPECT_EQ(table.size(), 313u);
}

TEST_F(Catalogue, ConstantsCarryTheIdentifiers) {
    // Checked while compiling, so a shifted constant stops the build; the loop below then asks a
    // live registry for a few of them.
    static_assert(qtr::pLID == 10001 && qtr::pAREA == 10004 && qtr::pECON_LPS == 10098, "");
    static_assert(qtr::cLID == 10099 && qtr::cPAFRAC == 10157 && qtr::cSPLIT == 10232, "");
    static_assert(qtr::cAI == 10374 && qtr::lAI == 10375 && qtr::cNLSI == 10376, "");
    static_assert(qtr::lTA == 10234 && qtr::lTCA == 10290 && qtr::lMSIEI == 10373, "");
    static_assert(qtr::xTRAVERSABILITY == 10377 && qtr::xKCWEDI == 10382, "");
    for (int id : {qtr::pAREA, qtr::cGYRATE_AM, qtr::lCONNECT, qtr::xKSIMI})
        EXPECT_TRUE(reg->exists(id));
}

} // namespace
