#include "core/engine/out_files.h"

#include "core/engine/result_paths.h"
#include "core/services/wide_narrow.h"

#include <cwchar>

namespace qtr {

namespace {

// Wide text to UTF-8 only; reading is not needed by the result files.
class CUtf8Out : public std::codecvt<wchar_t, char, std::mbstate_t> {
public:
    explicit CUtf8Out(std::size_t refs = 0) : std::codecvt<wchar_t, char, std::mbstate_t>(refs) {}

protected:
    result do_out(std::mbstate_t&, wchar_t const* from, wchar_t const* from_end,
                  wchar_t const*& from_next, char* to, char* to_end,
                  char*& to_next) const override {
        while (from != from_end) {
            // Result rows are ASCII but for names: those characters go as they are.
            if (static_cast<char32_t>(from[0]) < 0x80 && to != to_end) {
                *to++ = static_cast<char>(*from++);
                continue;
            }
            char32_t c = static_cast<char32_t>(from[0]);
            // Surrogates and values past the last code point cannot be encoded.
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                c = 0xFFFD;
            char buf[4];
            int const n = encode_utf8(c, buf);
            if (to_end - to < n)
                break;
            for (int i = 0; i < n; ++i)
                *to++ = buf[i];
            ++from;
        }
        from_next = from;
        to_next = to;
        return from == from_end ? ok : partial;
    }

    result do_unshift(std::mbstate_t&, char* to, char*, char*& to_next) const override {
        to_next = to;
        return noconv;
    }

    result do_in(std::mbstate_t&, char const* from, char const*, char const*& from_next,
                 wchar_t* to, wchar_t*, wchar_t*& to_next) const override {
        from_next = from;
        to_next = to;
        return error;
    }

    int do_encoding() const noexcept override { return 0; }
    bool do_always_noconv() const noexcept override { return false; }
    int do_length(std::mbstate_t&, char const* from, char const* end,
                  std::size_t max) const override {
        return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(end - from), max));
    }
    int do_max_length() const noexcept override { return 4; }
};

} // namespace

std::locale utf8_Locale() {
    static std::locale const loc(std::locale::classic(), new CUtf8Out);
    return loc;
}

std::shared_ptr<std::wofstream> Mk_ResultStream(wchar_t const* name) {
    auto stream = std::make_shared<std::wofstream>();
    stream->imbue(utf8_Locale());
    if (name) {
        std::string const native = to_path(name).native();
        if (native.empty())
            stream->setstate(std::ios_base::failbit);
        else
            stream->open(native, std::ios_base::out | std::ios_base::trunc);
    }
    return stream;
}

COutFiles::COutFiles(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj) {
    open_All(paths, cell, patch, cls, land, adj);
}

COutFiles::COutFiles(std::wstring const& base, bool cell, bool patch, bool cls, bool land,
                     bool adj) {
    CResultPaths paths(base);
    open_All(paths, cell, patch, cls, land, adj);
}

void COutFiles::open_All(CResultPaths& paths, bool cell, bool patch, bool cls, bool land,
                         bool adj) {
    // A null name (disabled entry) of a switched-on level must fail, not detach.
    auto open_one = [](bool on, wchar_t const* name) {
        return Mk_ResultStream(on ? (name ? name : L"") : nullptr);
    };
    m_Cell = open_one(cell, paths.get_PathCELL());
    m_Patch = open_one(patch, paths.get_PathPATCH());
    m_Class = open_one(cls, paths.get_PathCLASS());
    m_Lands = open_one(land, paths.get_PathLAND());
    m_Adj = open_one(adj, paths.get_PathADJ());
    m_WithAdj = adj;
}

} // namespace qtr
