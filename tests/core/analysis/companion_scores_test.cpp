// Deviates and percentile scores, formed per class and per landscape without a per-patch
// record, against a plain reference: the sums in list order, a sort of the values and a
// search of each value in it.

#include "analyst_fixture.h"

#include "core/services/parallel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

// Scores of values in list order: ranks by neighbours in the sorted list, each value
// searched with lower_bound; the first `listed` values form the list.
std::vector<double> reference_ranks(std::vector<double> const& all, std::size_t listed) {
    // Just the first `listed` values are sorted, while the loop below looks up each input value,
    // so a value past the list gets a rank only if an equal one is listed.
    std::vector<double> values(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(listed));
    std::sort(values.begin(), values.end());
    std::vector<double> rank(values.size(), 0.0);
    // A value less than 0.0001 above its neighbour takes over that rank, otherwise its rank is its
    // own position. The values 3, 1, 2, 1, 5, 2, 2 sort to 1, 1, 2, 2, 2, 3, 5 and get the ranks
    // 0, 0, 2, 2, 2, 5, 6.
    for (std::size_t k = 1; k < values.size(); ++k)
        rank[k] = std::fabs(values[k] - values[k - 1]) < 0.0001 ? rank[k - 1] : double(k);
    std::vector<double> out;
    for (double v : all) {
        // The match must be exact: a value merely close to a listed one gets -1, and so does NaN,
        // which equals nothing.
        auto it = std::lower_bound(values.begin(), values.end(), v);
        out.push_back(it != values.end() && *it == v ? rank[std::size_t(it - values.begin())]
                                                     : -1.0);
    }
    return out;
}

// Comparing bytes tells 0.0 from -0.0 and catches a difference in the last bit, which a tolerance
// would let pass.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rank writes one rank per entry, and RankOf then looks values up in the list just ranked, so the
// two are checked in that order on the same object.
TEST(PercentileRanking, RanksAsTheSortedListAndItsSearch) {
    std::vector<std::vector<double>> cases = {
        {3, 1, 2, 1, 5, 2, 2},
        // A chain of neighbours each within 0.0001 of the one before shares one rank.
        {1.0, 1.00005, 1.0001, 1.00015, 2.0, 1.00019},
        {0.0001, 0.0, 0.00019999, 0.0003},
        {0.0, -0.0, 0.0, 1.0, -0.0},
        // Equal infinities differ by NaN: the rule gives them new ranks, the search the
        // first one's.
        {kInf, kInf, 1.0, -kInf, -kInf, kInf, 1e308},
        {kNaN, 1.0, 2.0, kNaN, 1.0, 3.0, 0.5, 2.00001},
        {kNaN},
        {7.0},
    };
    std::mt19937 rng(7);
    for (int n : {40, 300}) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            // Bases are multiples of 0.00007 up to 0.00077. One step apart is a tie and two steps,
            // 0.00014, are not, so a chain breaks only where a step is absent from the list.
            double const base = double(rng() % 12) * 0.00007;
            v.push_back(rng() % 3 == 0 ? base + 1e-9 * double(rng() % 4) : base);
        }
        cases.push_back(v);
        v[std::size_t(n / 3)] = kNaN;
        v[std::size_t(n / 2)] = kInf;
        cases.push_back(v);
    }
    // Long lists sorted by digits: signs, both zeros, infinities, the smallest numbers,
    // neighbours one last bit apart and chains of near ties.
    for (int n : {1024, 20000}) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            switch (rng() % 8) {
            case 0:
                // The two zeros compare equal although their bits differ, so a sort by digits must
                // still give them one rank.
                v.push_back(rng() % 2 ? 0.0 : -0.0);
                break;
            case 1:
                v.push_back(rng() % 2 ? kInf : -kInf);
                break;
            case 2:
                v.push_back(std::nextafter(double(rng() % 5), kInf) * (rng() % 2 ? 1 : -1));
                break;
            case 3:
                v.push_back(std::numeric_limits<double>::denorm_min() * double(rng() % 3));
                break;
            case 4:
                // Steps of 0.00007 from -0.0014 to 0.00133 let a chain of ties run from negative
                // numbers across zero to positive ones.
                v.push_back(double(rng() % 40) * 0.00007 - 0.0014);
                break;
            default:
                v.push_back((double(rng()) - 2147483648.0) * 1e-3);
            }
        }
        cases.push_back(v);
    }
    // Long lists whose keys differ in a few bits only, high or low: whole numbers, one
    // binade, two values, all equal, values a last bit apart.
    for (int kind = 0; kind < 5; ++kind) {
        std::vector<double> v;
        for (int i = 0; i < 5000; ++i) {
            double const x = double(rng() % 100000);
            // Kind 1 stays within [1, 2), where doubles share one exponent. Kind 4 takes the
            // doubles on either side of 123.0, which are unequal but tie by the 0.0001 rule.
            v.push_back(kind == 0   ? x
                        : kind == 1 ? 1.0 + x / 100000.0
                        : kind == 2 ? (rng() % 2 ? 3.5 : 1e6)
                        : kind == 3 ? 0.25
                                    : std::nextafter(123.0, rng() % 2 ? kInf : 0.0));
        }
        cases.push_back(v);
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        std::vector<double> const& values = cases[c];
        std::vector<CPercentileRanking::Entry> entries;
        for (std::size_t i = 0; i < values.size(); ++i)
            entries.emplace_back(values[i], uint32_t(i));
        // The reference gives -1 or a rank from 0 up, so an entry that Rank leaves unwritten shows
        // as -2 and fails.
        std::vector<int32_t> ranks(values.size(), -2);
        CPercentileRanking ranking;
        ranking.Rank(entries, ranks.data());
        std::vector<double> const want = reference_ranks(values, values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(double(ranks[i]), want[i]) << i << ": " << values[i];

        // Values off the list take the rank of an equal one in it.
        std::vector<double> probes = values;
        // In the list holding 1.0 and 1.00005, the probe 1.00002 is within 0.0001 of both but
        // equals neither, so -1 is expected.
        for (double x : {-1.0, 0.0, 1.00002, kNaN, kInf, 1e9})
            probes.push_back(x);
        std::vector<double> all = values;
        all.insert(all.end(), probes.begin(), probes.end());
        // The probes follow the values in `all` and are not listed themselves, hence the offset
        // values.size() when their ranks are read.
        std::vector<double> const found = reference_ranks(all, values.size());
        for (std::size_t i = 0; i < probes.size(); ++i)
            EXPECT_EQ(double(ranking.RankOf(probes[i])), found[values.size() + i])
                << "probe " << probes[i];
    }
}

void configure(ModelAnalysis& a, TempFolder const& dir) {
    // The class list sets the order of rows and columns in both tables: the 0.3 in the first row
    // is for classes 1 and 2, and its mirror image opens the second row.
    std::string const head = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4, 999)\n";
    a.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST,
                                dir.write("contrast.qsq", head + "0, 0.3, 0.7, 0.1, 1\n"
                                                                 "0.3, 0, 0.2, 0.9, 1\n"
                                                                 "0.7, 0.2, 0, 0.6, 1\n"
                                                                 "0.1, 0.9, 0.6, 0, 1\n"
                                                                 "1, 1, 1, 1, 0\n"));
    a.model->set_StringProperty(pclTABLE_PATH_SIMILARITY,
                                dir.write("similarity.qsq", head + "1, 0.3, 0.1, 0.7, 0\n"
                                                                   "0.3, 1, 0.6, 0.2, 0\n"
                                                                   "0.1, 0.6, 1, 0.4, 0\n"
                                                                   "0.7, 0.2, 0.4, 1, 0\n"
                                                                   "0, 0, 0, 0, 1\n"));
    a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
    a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
    a.model->set_DoubleProperty(pclSEARCH_RADIUS, 50.0);
    a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, 50.0);
}

// Blocks of random size and class, background among them, and one lone patch of class 4
// (ENN without a value) in a corner.
std::vector<std::vector<int>> random_grid(unsigned seed, int size, int block, unsigned classes) {
    // One block is drawn at the top left of each tile of block x block cells. With a block of 1,
    // each cell is drawn on its own.
    std::mt19937 rng(seed);
    std::vector<std::vector<int>> g(std::size_t(size), std::vector<int>(std::size_t(size), B));
    for (int r = 0; r < size; r += block)
        for (int c = 0; c < size; c += block) {
            // Sides run from 1 to `block`, so a block stays in its tile. The std::min below cuts
            // it at the grid's edge when size is no multiple of block, as with 50 and 3.
            int const h = 1 + int(rng() % unsigned(block)), w = 1 + int(rng() % unsigned(block));
            int const v = rng() % 5 == 0 ? B : 1 + int(rng() % classes);
            for (int i = r; i < std::min(size, r + h); ++i)
                for (int j = c; j < std::min(size, c + w); ++j)
                    g[std::size_t(i)][std::size_t(j)] = v;
        }
    // The cases draw classes up to 3, so class 4 exists only here. Clearing the diagonal neighbour
    // as well keeps the cell alone under the 8 neighbour rule too.
    g[0][0] = 4;
    g[0][1] = g[1][0] = g[1][1] = B;
    return g;
}

struct Scores {
    std::map<std::pair<int, int>, double> by_patch; // class, id; -1e300: no value
};

// Today's formulas over the class lists as phase II left them.
struct Reference {
    std::map<std::tuple<int, int, int>, double> values; // class, id, metric

    // Turns the two marks for a missing score, -1 for percentiles and -1000000 for deviates, into
    // the single -1e300 the test looks for. A deviate of -1 is a proper value, so the caller has
    // to say which kind it passes.
    void put(CPatch const& p, int metric, double v, bool percentile) {
        bool const valued = percentile ? v >= 0.0 : v > -1000000.0;
        values[{p.get_ClassID(), p.PatchID, metric}] = valued ? v : -1e300;
    }

    void deviates(CPatchList const& list, int metric, CPatchDATA::Slot slot, double n, bool none,
                  std::vector<CPatchList const*> const& summed) {
        // The sums run over `summed`, but scores are written for `list`: the same class for CSD,
        // one class against the landscape for LSD. The order of addition decides the last bits, so
        // it must stay that of the lists.
        double S = 0.0, Q = 0.0;
        for (CPatchList const* l : summed)
            for (CPatch const* p : *l) {
                double const v = CompanionValue(*p, slot, false);
                S += v;
                Q += v * v;
            }
        // Values 1 and 3 with n = 2 give S = 4, Q = 10, a variance of (20 - 16) / 4 = 1 and
        // deviates of -1 and 1. n comes from the caller and may differ from the number of values
        // summed, as with a lowered ENN count.
        double const variance = (Q * n - S * S) / (n * n);
        // Equal values give a variance of 0 or, through rounding, slightly less. Dividing by 1
        // then avoids both a zero divisor and the root of a negative number.
        double const sd = variance > 0.0 ? std::sqrt(variance) : 1.0;
        for (CPatch const* p : list)
            put(*p, metric, none ? -1000000.0 : (CompanionValue(*p, slot, false) - S / n) / sd,
                false);
    }
};

// Reads the patch lists and m_cntENN as they stand at the call, so shuffling the lists or lowering
// the count has to come first.
Reference reference(CLandscape const& land, std::vector<int> const& metrics) {
    Reference ref;
    auto slot_of = [](int metric, CPatchDATA::Block& block, CPatchDATA::Slot& slot) {
        for (int b = 0; b < 4; ++b)
            if (CompanionSlot(metric, CPatchDATA::Block(b), slot)) {
                block = CPatchDATA::Block(b);
                return true;
            }
        return false;
    };
    for (int metric : metrics) {
        CPatchDATA::Block block;
        CPatchDATA::Slot slot;
        if (!slot_of(metric, block, slot))
            continue;
        bool const enn = slot == CPatchDATA::slotENN;
        if (block == CPatchDATA::blockCSD || block == CPatchDATA::blockCPS) {
            for (auto const& c : land.m_Classes) {
                CPatchList const& l = c->m_Patches;
                double const n = double(l.size());
                if (l.empty())
                    continue;
                if (block == CPatchDATA::blockCSD) {
                    // A class of one patch has S = v and Q = v * v, so its variance is 0 and its
                    // deviate 0. For ENN the score is marked missing instead, as there is no
                    // second patch to measure to.
                    ref.deviates(l, metric, slot, n, enn && l.size() == 1, {&l});
                    continue;
                }
                std::vector<double> v;
                for (CPatch const* p : l)
                    v.push_back(CompanionValue(*p, slot, true));
                // Ranks 0 to n - 1 are spread over 0 to 100: the values 1, 1, 2, 3 have ranks 0,
                // 0, 2, 3 and score 0, 0, 66.7 and 100. A single patch is handled apart because n
                // - 1 would be 0.
                std::vector<double> const r = reference_ranks(v, v.size());
                for (std::size_t i = 0; i < l.size(); ++i)
                    ref.put(*l[i], metric,
                            l.size() == 1 ? (enn ? -1.0 : 0.0)
                            : r[i] < 0    ? -1.0
                                          : r[i] / (n - 1) * 100.0,
                            true);
            }
            continue;
        }
        std::vector<CPatchList const*> summed;
        for (auto const& c : land.m_Classes)
            if (!(enn && c->m_Patches.size() <= 1))
                summed.push_back(&c->m_Patches);
        if (block == CPatchDATA::blockLSD) {
            double const n = enn ? land.m_Sums.m_cntENN : double(land.m_PatchRecords.size());
            for (auto const& c : land.m_Classes)
                ref.deviates(c->m_Patches, metric, slot, n,
                             (enn && n == 0.0) || (enn && c->m_Patches.size() == 1), summed);
            continue;
        }
        double const K =
            enn ? std::trunc(land.m_Sums.m_cntENN) : double(land.m_PatchRecords.size());
        std::vector<double> all;
        for (CPatchList const* l : summed)
            for (CPatch const* p : *l)
                all.push_back(CompanionValue(*p, slot, true));
        // K cuts the list short: with a count of 17, the first 17 ENN values in class order are
        // ranked, rank 16 scores 100, and a later value has a score only if it equals one of those
        // 17.
        std::size_t const listed = std::min(all.size(), std::size_t(std::max(K, 0.0)));
        std::vector<double> const r = reference_ranks(all, listed);
        std::size_t k = 0;
        for (auto const& c : land.m_Classes) {
            bool const lone = enn && c->m_Patches.size() <= 1;
            for (CPatch const* p : c->m_Patches) {
                // k walks through r in the order `all` was filled. Patches of a lone class were
                // left out there, so they must not advance k, or the patches after them would get
                // each other's ranks.
                double const rank = lone ? -1.0 : r[k++];
                ref.put(*p, metric,
                        K < 1.0 || rank < 0 ? -1.0
                        : K == 1.0          ? 0.0
                                            : rank / (K - 1.0) * 100.0,
                        true);
            }
        }
    }
    return ref;
}

std::vector<int> companion_metrics() {
    std::vector<int> out;
    // The metric's number is in the first column of each row, and 15 rows from each of four tables
    // make 60 metrics.
    for (auto const* table : {CQTR_Analyst::metrics_csd, CQTR_Analyst::metrics_cps,
                              CQTR_Analyst::metrics_lsd, CQTR_Analyst::metrics_lps})
        for (int row = 0; row < 15; ++row)
            out.push_back(table[row][0]);
    return out;
}

struct LandscapeCase {
    unsigned seed;
    int size, block, rule;
    unsigned classes;
    unsigned threads;
    double enn_count; // > 0: fewer ENN values counted than the classes hold
    bool shuffled;    // class lists out of id order, as a median may leave them
};

class CompanionScores : public ::testing::TestWithParam<LandscapeCase> {};

// Every companion of every patch, bit for bit, through the analyst and through the
// record-writing passes.
TEST_P(CompanionScores, EqualTheReferenceBitForBit) {
    LandscapeCase const& c = GetParam();
    set_ThreadCount(c.threads);
    TempFolder dir;
    ModelAnalysis a(random_grid(c.seed, c.size, c.block, c.classes), 10.0, c.rule);
    configure(a, dir);
    std::vector<int> const metrics = companion_metrics();
    for (int m : metrics)
        a.model->set_MetricStatus(m, true);
    a.select({pAREA, pENN, pSHAPE});
    ASSERT_TRUE(a.prepare(true, false, false));
    // The count and the list order change after prepare but before the reference is taken, so
    // reference and analyst start from the same state.
    if (c.enn_count > 0.0)
        a.land->m_Sums.m_cntENN = c.enn_count;
    std::mt19937 rng(c.seed);
    if (c.shuffled)
        for (auto const& cls : a.land->m_Classes)
            std::shuffle(cls->m_Patches.begin(), cls->m_Patches.end(), rng);
    Reference const want = reference(*a.land, metrics);
    a.analyse(true, false, false);
    set_ThreadCount(0);

    std::size_t valued = 0, empty = 0;
    for (auto const& kv : want.values) {
        int const cls = std::get<0>(kv.first), id = std::get<1>(kv.first),
                  metric = std::get<2>(kv.first);
        auto where = [&] {
            return testing::Message() << "class " << cls << " patch " << id << " metric " << metric;
        };
        if (kv.second == -1e300) {
            EXPECT_TRUE(a.sink->empty(cls, id, metric)) << where();
            ++empty;
        } else {
            double const got = a.sink->real(cls, id, metric);
            EXPECT_TRUE(same_bits(got, kv.second)) << where() << ": " << got << " != " << kv.second;
            ++valued;
        }
    }
    // Guards against a loop that passes because it had little to compare.
    EXPECT_GT(valued, 1000u);
    EXPECT_GT(empty, 0u); // the lone patch's ENN scores

    // The record-writing passes give the same values.
    for (int m : metrics) {
        for (auto const& cls : a.land->m_Classes) {
            cls->ComputeCSD(m);
            cls->ComputeCPS(m);
        }
        a.land->ComputeLSD(m);
        a.land->ComputeLPS(m);
    }
    for (auto const& p : a.land->m_PatchRecords)
        for (int m : metrics)
            for (int b = 0; b < 4; ++b) {
                CPatchDATA::Slot slot;
                if (!CompanionSlot(m, CPatchDATA::Block(b), slot))
                    continue;
                double const v = p->Deviates.at(CPatchDATA::Block(b), slot);
                // at() throws when the reference has no such key, so a patch record missing from
                // the class lists cannot go unnoticed.
                double const r = want.values.at({p->get_ClassID(), p->PatchID, m});
                // Odd block numbers hold percentiles and even ones deviates, so the limits for a
                // missing score are those used in put.
                bool const valued = b % 2 ? v >= 0.0 : v > -1000000.0;
                EXPECT_TRUE(valued ? same_bits(v, r) : r == -1e300)
                    << "patch " << p->PatchID << " metric " << m;
            }
}

// Classes drawn per cell give thousands of patches, enough for the rankings to run on
// several threads; a low ENN count cuts the landscape's ENN list short.
INSTANTIATE_TEST_SUITE_P(RandomLandscapes, CompanionScores,
                         ::testing::Values(LandscapeCase{1, 40, 4, 4, 3, 1, 0.0, false},
                                           LandscapeCase{2, 40, 4, 8, 3, 1, 0.0, true},
                                           LandscapeCase{3, 50, 3, 8, 3, 1, 17.0, true},
                                           LandscapeCase{4, 210, 1, 4, 2, 6, 0.0, true},
                                           LandscapeCase{5, 160, 1, 8, 3, 6, 2000.0, false}));

} // namespace
