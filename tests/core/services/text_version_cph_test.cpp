/*
 * Covers three small services: the message catalogue, the version record and the checkpoint
 * history. Catalogue lookups return raw patterns, or a fallback text that names an id without an
 * entry. The version record is one shared object whose text must agree with its separate build
 * date. The history is a ring of marked numbers that lists the newest ones, oldest first.
 */
#include "core/services/checkpoint_history.h"
#include "core/services/text_catalogue.h"
#include "core/services/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TEST(TextCatalogue, IdsWithoutTextNameTheId) {
    const struct {
        int id;
        const wchar_t* text;
    } cases[] = {
        {17, L"Unknown message ID = 17"},
        {0, L"Unknown message ID = 0"},
        {41, L"Unknown message ID = 41"},
        {-5, L"Unknown message ID = -5"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(qtr::get_text_english(c.id), c.text) << c.id;
        EXPECT_EQ(qtr::get_text(c.id, qtr::LANG_ENGLISH), c.text) << c.id;
    }
}

TEST(TextCatalogue, TextsAreReturnedUnformatted) {
    EXPECT_EQ(qtr::get_text_english(1), L"ID");
    EXPECT_EQ(qtr::get_text_english(16), L"Mismatched classes found in imported table: %s");
    EXPECT_EQ(qtr::get_text_english(29), L"Starting run %d.");
    EXPECT_EQ(qtr::get_text_english(40), L"No metrics selected for the cell level.");
    // The language is not consulted.
    EXPECT_EQ(qtr::get_text(22, static_cast<qtr::enumTranslationLanguages>(7)),
              qtr::get_text_english(22));
    // Ids 1 to 40 have texts except 17, which falls back like 0 and 41 just outside the range.
    for (int id = 1; id <= 40; ++id) {
        if (id == 17)
            continue;
        EXPECT_EQ(qtr::get_text_english(id).find(L"Unknown message ID"), std::wstring::npos) << id;
    }
}

TEST(VersionRecord, OneSharedRecordWithMatchingDate) {
    auto a = qtr::Mk_QTR_Version();
    auto b = qtr::Mk_QTR_Version();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->get_Version(), L"Quiltra v5.2.930 [x64] [built on 2026-04-05]");
    EXPECT_EQ(a->get_BuildDate(), L"2026-04-05");
    std::wstring const v = a->get_Version();
    // The version text ends with the ten-character date and a closing bracket, so the date starts
    // 11 characters before the end.
    EXPECT_EQ(v.substr(v.size() - 11, 10), a->get_BuildDate());
    EXPECT_FALSE(a->get_Copyright().empty());
    EXPECT_EQ(a->get_Copyright().find(L'\n'), std::wstring::npos);
}

// The global history is shared by the whole program, so these tests use their own rings.
TEST(CheckPointHistory, EmptyBeforeTheFirstMark) {
    auto h = std::make_unique<kvx::CCheckPointHistory>();
    EXPECT_FALSE(h->got_History());
    EXPECT_EQ(h->get_HistoryA(100), "");
    EXPECT_EQ(h->get_HistoryW(100), L"");
}

TEST(CheckPointHistory, ListsTheNewestMarksOldestFirst) {
    auto h = std::make_unique<kvx::CCheckPointHistory>();
    h->mark_Point(201);
    h->mark_Point(204);
    EXPECT_TRUE(h->got_History());
    EXPECT_EQ(h->get_HistoryA(100), "[201]\n[204]\n");
    EXPECT_EQ(h->get_HistoryW(100), L"[201]\n[204]\n");
    // The count picks from the newest end: 1 returns 204, not 201. Zero and negative counts give
    // an empty text.
    EXPECT_EQ(h->get_HistoryA(1), "[204]\n");
    EXPECT_EQ(h->get_HistoryA(0), "");
    EXPECT_EQ(h->get_HistoryA(-3), "");
}

TEST(CheckPointHistory, RingOverwritesTheOldestMarks) {
    auto h = std::make_unique<kvx::CCheckPointHistory>();
    // The ring holds 10000 marks, so 10005 of them push out 1 to 5 and leave 6 as the oldest.
    // Asking for 20000 returns just the 10000 that are kept.
    for (int i = 1; i <= 10005; ++i)
        h->mark_Point(i);
    EXPECT_EQ(h->get_HistoryA(3), "[10003]\n[10004]\n[10005]\n");
    std::string const all = h->get_HistoryA(20000);
    EXPECT_EQ(all.substr(0, 4), "[6]\n");
    EXPECT_EQ(all.substr(all.size() - 8), "[10005]\n");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 10000);
}

// Only the newest entry is compared, because other code in the same process may have marked the
// global ring before.
TEST(CheckPointHistory, GlobalMarksReachTheGlobalRing) {
    kvx::mark_PointCPH(4242);
    EXPECT_EQ(kvx::get_CPH(), &kvx::GlobalCPH);
    EXPECT_TRUE(kvx::get_CPH()->got_History());
    EXPECT_EQ(kvx::get_CPH()->get_HistoryA(1), "[4242]\n");
}

} // namespace
