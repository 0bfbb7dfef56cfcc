/*
 * Checks the wide-string exceptions and the list that gathers complaints before they are logged.
 * An exception joins a fixed prefix and a detail into its message. A complaint is added along with
 * a condition and kept if that holds; log_all then writes the list in order, and the method used
 * to add an entry decides at which end it goes.
 */
#include "core/services/complaint_list.h"
#include "core/services/qtr_exception.h"
#include "support/recording_log.h"

#include <gtest/gtest.h>

namespace {

using qtr::SEV_ERROR;
using qtr::SEV_INFO;
using qtr_test::ScopedLog;

// The two parts are joined without a separator, so a prefix has to bring its own colon and space.
// Handlers must read the message member, as what() returns the text of the plain std::exception.
TEST(QtrException, MessageIsPrefixFollowedByDetail) {
    EXPECT_EQ(qtr_exception(L"", L"").message, L"");
    EXPECT_EQ(qtr_exception(L"Input error: ", L"bad row 3").message, L"Input error: bad row 3");
    // what() never carries the message.
    EXPECT_EQ(std::string(qtr_exception(L"Input error: ", L"x").what()),
              std::string(std::exception().what()));
}

// Some prefixes are whole sentences and need no detail. The census one ends without a space, so
// detail 7 gives "value.7".
TEST(QtrException, DerivedTypesCarryTheirPrefix) {
    EXPECT_EQ(too_many_classes_in_layer(L"3").message, L"Too many classes in layer: 3");
    EXPECT_EQ(user_interruption(L"").message, L"Analysis interrupted by user.");
    EXPECT_EQ(duplicate_class_in_census(L"7").message,
              L"Class census error. Most likely caused by NODATA and BACKGROUND having the same "
              L"value.7");
    // Thrown as the derived type and caught as the base, the message must come through unchanged.
    try {
        throw user_interruption(L"");
    } catch (qtr::qtr_exception const& e) {
        EXPECT_EQ(e.message, L"Analysis interrupted by user.");
    }
}

TEST(ComplaintList, FalseConditionAddsNothing) {
    qtr::TComplaintList list;
    // The condition states when the complaint applies, so false means there is nothing to report.
    list.push_back(SEV_ERROR, L"A", false);
    list.append(SEV_ERROR, L"B", false);
    EXPECT_TRUE(list.empty());
}

// Two adds, A then B, each by append or push_back, and the texts in the order log_all should write
// them.
struct OrderCase {
    const char* name;
    bool first_is_append;
    bool second_is_append;
    std::vector<std::wstring> logged;
};

// append puts its entry at the front and push_back at the back. Two appends therefore log B before
// A, and pushing A then appending B does the same.
TEST(ComplaintList, LogOrderFollowsTheAdders) {
    const OrderCase cases[] = {
        {"append A, append B", true, true, {L"B", L"A"}},
        {"push A, push B", false, false, {L"A", L"B"}},
        {"push A, append B", false, true, {L"B", L"A"}},
        {"append A, push B", true, false, {L"A", L"B"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog scoped;
        qtr::TComplaintList list;
        auto add = [&](bool use_append, std::wstring const& t) {
            if (use_append)
                list.append(SEV_ERROR, t, true);
            else
                list.push_back(SEV_ERROR, t, true);
        };
        add(c.first_is_append, L"A");
        add(c.second_is_append, L"B");
        list.log_all();
        EXPECT_EQ(scoped.log->lines.size(), c.logged.size());
        // Without this check a short log would be read past its end in the loop below.
        if (scoped.log->lines.size() != c.logged.size())
            continue;
        for (std::size_t i = 0; i < c.logged.size(); ++i)
            EXPECT_EQ(scoped.log->lines[i].text, c.logged[i]);
    }
}

TEST(ComplaintList, LogAllKeepsSeveritiesAndTheList) {
    ScopedLog scoped;
    qtr::TComplaintList list;
    list.push_back(SEV_INFO, L"note", true);
    list.push_back(SEV_ERROR, L"error", true);
    list.log_all();
    list.log_all();
    ASSERT_EQ(scoped.log->lines.size(), 4u);
    // SEV_INFO reaches the log as level 4 and SEV_ERROR as level 2.
    EXPECT_EQ(scoped.log->lines[0].level, 4);
    EXPECT_EQ(scoped.log->lines[1].level, 2);
    EXPECT_EQ(scoped.log->lines[2].text, L"note");
    EXPECT_EQ(list.size(), 2u);
}

TEST(ComplaintList, EmptyListLogsNothing) {
    ScopedLog scoped;
    qtr::TComplaintList().log_all();
    EXPECT_TRUE(scoped.log->lines.empty());
}

} // namespace
