/*
 * Captures what the console log and the console user interface write to descriptor 1 and compares
 * it byte for byte, then checks the encoding helpers directly. An FdCapture is opened before the
 * write and stop() hands back the bytes, so the checks see the UTF-8 that leaves the process and
 * not the wide text passed in. Two tests disturb the surroundings, one by switching the C locale
 * and one by making a write fail, and expect the later output to be unaffected.
 */
#include "qtr_cmd/console.h"

#include "support/fd_capture.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace qtr;
using qtr_test::FdCapture;

namespace {

TEST(ConsoleLog, OneLinePerTextWhateverTheSeverity) {
    auto log = Mk_LogCONSOLE();
    FdCapture out(1);
    log->Add(SEV_ERROR, L"same text");
    log->Add(SEV_INFO, L"same text");
    // An embedded newline passes through unchanged and one newline is appended, so a single call
    // can yield two output lines.
    log->Add(SEV_INFO, L"two\nlines");
    EXPECT_EQ(out.stop(), "same text\nsame text\ntwo\nlines\n");
}

TEST(ConsoleLog, ListsAndRangesInOrder) {
    auto log = Mk_LogCONSOLE();
    TextList const texts{L"first", L"second", L"third"};
    FdCapture out(1);
    log->Add(SEV_INFO, texts);
    // An empty list adds nothing, not even a blank line: "third" is followed directly by "second".
    log->Add(SEV_INFO, TextList{});
    log->Add(SEV_ERROR, std::next(texts.begin()), texts.end());
    EXPECT_EQ(out.stop(), "first\nsecond\nthird\nsecond\nthird\n");
}

TEST(ConsoleUI, MessagesAndFixedAnswers) {
    auto ui = Mk_CLI();
    FdCapture out(1);
    ui->ShowMessage(L"m", L"c", 5);
    EXPECT_EQ(out.stop(), "c : m\n");
    EXPECT_EQ(ui->Ask_FileName(L"t", L"/tmp", L"f", L"*.x|*.x", L"no", 2), L"a_file_name");
    EXPECT_EQ(ui->Ask_FolderName(L"t", L"/tmp", L"no"), L"a_folder_name");
}

TEST(ConsoleEncoding, Utf8WithReplacements) {
    struct Case {
        std::wstring text;
        std::string bytes;
    } const cases[] = {
        {L"plain", "plain"},
        {L"r\u00e9sum\u00e9 \u6797", "r\xc3\xa9sum\xc3\xa9 \xe6\x9e\x97"},
        {L"\U0001F332", "\xf0\x9f\x8c\xb2"},
        // A stand-in for an undecodable byte and a lone surrogate have no UTF-8 form.
        {std::wstring(L"a") + static_cast<wchar_t>(0xDCFF) + L"b", "a\xef\xbf\xbd"
                                                                   "b"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\xef\xbf\xbd"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\xef\xbf\xbd"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(console_Encode(c.text), c.bytes);
}

TEST(ConsoleEncoding, UndecodableBytesBecomeReplacementCharacters) {
    EXPECT_EQ(decode_Replacing("caf\xc3\xa9"), L"caf\u00e9");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \xff escape.
    EXPECT_EQ(decode_Replacing("a\xff"
                               "b\xc3"),
              L"a\uFFFDb\uFFFD");
}

TEST(ConsoleLog, LocaleDoesNotChangeTheBytes) {
    auto log = Mk_LogCONSOLE();
    // The name is copied because a later setlocale call may overwrite the string its returned
    // pointer refers to.
    std::string const saved = std::setlocale(LC_ALL, nullptr);
    for (char const* name : {"C", "C.UTF-8"}) {
        // setlocale returns null for a locale the system does not have, and that name is skipped.
        if (!std::setlocale(LC_ALL, name))
            continue;
        FdCapture out(1);
        log->Add(SEV_INFO, L"\u00e9t\u00e9");
        EXPECT_EQ(out.stop(), "\xc3\xa9t\xc3\xa9\n") << name;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ConsoleLog, FailedWriteDoesNotSilenceLaterLines) {
    auto log = Mk_LogCONSOLE();
    {
        // Writes to /dev/full fail with "no space left". The inner scope ends this redirection
        // before the next capture begins.
        FdCapture full(1, "/dev/full");
        log->Add(SEV_INFO, L"lost");
    }
    // The error flag of a stdio stream stays set until it is cleared, so a zero here means the
    // failed write was cleaned up.
    EXPECT_EQ(std::ferror(stdout), 0);
    FdCapture out(1);
    log->Add(SEV_INFO, L"kept");
    EXPECT_EQ(out.stop(), "kept\n");
}

} // namespace
