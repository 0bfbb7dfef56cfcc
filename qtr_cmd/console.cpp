/*
 * Sends the program's log lines and messages to standard output as UTF-8. Text passes through
 * console_Encode and ends in write_Bytes, which flushes after each call so that output appears in
 * order as it is produced. The list forms of Add reduce to the single-text form.
 */
#include "qtr_cmd/console.h"

#include "core/services/wide_narrow.h"

#include <cstdio>

namespace qtr {

namespace {

void write_Bytes(std::string const& bytes) {
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    // A full disk or a closed pipe must not silence the lines that follow.
    std::clearerr(stdout);
}

} // namespace

std::string console_Encode(std::wstring const& text) {
    return to_utf8_replacing(text);
}

std::wstring decode_Replacing(std::string const& text) {
    std::wstring out = from_utf8(text);
    // from_utf8 keeps undecodable bytes as lone surrogates; they are not text.
    for (wchar_t& c : out)
        if (static_cast<char32_t>(c) >= 0xD800 && static_cast<char32_t>(c) <= 0xDFFF)
            c = static_cast<wchar_t>(0xFFFD);
    return out;
}

void console_WriteLine(std::wstring const& text) {
    // The line feed is joined to the text first, so both go out in one write.
    std::string bytes = console_Encode(text);
    bytes += '\n';
    write_Bytes(bytes);
}

void console_Write(std::wstring const& text) {
    write_Bytes(console_Encode(text));
}

void CLog_CONSOLE::Add(enumSeverityLevel, std::wstring const& text) {
    console_WriteLine(text);
}

void CLog_CONSOLE::Add(enumSeverityLevel level, TextList const& texts) {
    Add(level, texts.begin(), texts.end());
}

// The range is half open: equal iterators write nothing.
void CLog_CONSOLE::Add(enumSeverityLevel level, TextList::const_iterator first,
                       TextList::const_iterator last) {
    for (; first != last; ++first)
        Add(level, *first);
}

std::wstring CCLI::Ask_FolderName(std::wstring const&, std::wstring const&, std::wstring const&) {
    return L"a_folder_name";
}

// The answer is not empty, so a caller that takes an empty name for a cancelled choice carries on
// with this one.
std::wstring CCLI::Ask_FileName(std::wstring const&, std::wstring const&, std::wstring const&,
                                std::wstring const&, std::wstring const&, std::int64_t) {
    return L"a_file_name";
}

// Caption "Error" and message "no file" print as "Error : no file"; the style is ignored.
void CCLI::ShowMessage(std::wstring const& message, std::wstring const& caption, std::int32_t) {
    console_WriteLine(caption + L" : " + message);
}

std::shared_ptr<ILog> Mk_LogCONSOLE() {
    return std::make_shared<CLog_CONSOLE>();
}

std::shared_ptr<IUI> Mk_CLI() {
    return std::make_shared<CCLI>();
}

} // namespace qtr
