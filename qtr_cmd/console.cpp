#include "qtr_cmd/console.h"

#include "core/services/wide_narrow.h"

#include <cstdio>

namespace qtr {

namespace {

void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void write_Bytes(std::string const& bytes) {
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    // A full disk or a closed pipe must not silence the lines that follow.
    std::clearerr(stdout);
}

} // namespace

std::string console_Encode(std::wstring const& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t c = static_cast<char32_t>(wc);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        put_utf8(out, c);
    }
    return out;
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

void CLog_CONSOLE::Add(enumSeverityLevel level, TextList::const_iterator first,
                       TextList::const_iterator last) {
    for (; first != last; ++first)
        Add(level, *first);
}

std::wstring CCLI::Ask_FolderName(std::wstring const&, std::wstring const&, std::wstring const&) {
    return L"a_folder_name";
}

std::wstring CCLI::Ask_FileName(std::wstring const&, std::wstring const&, std::wstring const&,
                                std::wstring const&, std::wstring const&, std::int64_t) {
    return L"a_file_name";
}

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
