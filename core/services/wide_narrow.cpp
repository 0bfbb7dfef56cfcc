#include "core/services/wide_narrow.h"

namespace qtr {

namespace {

// Lone surrogates carry the bytes that are not valid UTF-8.
constexpr char32_t ESCAPE_FIRST = 0xDC80;
constexpr char32_t ESCAPE_LAST = 0xDCFF;

} // namespace

int encode_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t c) {
    char buf[4];
    out.append(buf, static_cast<std::size_t>(encode_utf8(c, buf)));
}

std::string to_utf8_replacing(std::wstring const& wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide) {
        char32_t c = static_cast<char32_t>(wc);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        append_utf8(out, c);
    }
    return out;
}

std::string to_utf8(std::wstring const& wide) {
    static_assert(sizeof(wchar_t) == 4, "wide text is taken as UTF-32");
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide) {
        char32_t const c = static_cast<char32_t>(wc);
        if (c >= ESCAPE_FIRST && c <= ESCAPE_LAST)
            out += static_cast<char>(c - 0xDC00); // an escaped raw byte goes back as it was
        else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            append_utf8(out, 0xFFFD); // no UTF-8 form exists
        else
            append_utf8(out, c);
    }
    return out;
}

std::wstring from_utf8(std::string const& narrow) {
    std::wstring out;
    out.reserve(narrow.size());
    std::size_t const n = narrow.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char const b0 = static_cast<unsigned char>(narrow[i]);
        std::size_t len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            len = 1;
            c = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            c = b0 & 0x1F;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            c = b0 & 0x0F;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            c = b0 & 0x07;
            min = 0x10000;
        }
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char const b = static_cast<unsigned char>(narrow[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (ok) {
            out += static_cast<wchar_t>(c);
            i += len;
        } else {
            out += static_cast<wchar_t>(0xDC00 + b0);
            ++i;
        }
    }
    return out;
}

std::filesystem::path to_path(std::wstring const& wide) {
    // A narrow std::string is taken byte for byte on POSIX; no locale is involved.
    return std::filesystem::path(to_utf8(wide));
}

std::wstring from_path(std::filesystem::path const& path) {
    return from_utf8(path.native());
}

} // namespace qtr
