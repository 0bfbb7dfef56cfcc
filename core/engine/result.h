#pragma once

#include <map>
#include <memory>
#include <string>

namespace qtr {

// Turns text ids back into texts while a value is formatted.
class StringDecoder {
public:
    virtual std::wstring operator()(std::wstring& text) { return text; }
    virtual std::wstring operator()(int const& /*text_id*/) { return L"OOPS"; }
    virtual ~StringDecoder() = default;
};

// Value types of a stored result.
enum enumResultType : int {
    RESULT_REAL = 1,
    RESULT_TEXT = 2,
    RESULT_INTEGER = 3,
    RESULT_NONE = 4,
};

// One stored metric value. It formats itself once and keeps the text.
class IResult {
public:
    virtual int get_RunID() = 0;
    virtual int get_Type() = 0;
    // Width -1: reals "%12.4f", integers "%12d", texts unpadded. Any other width is the
    // field width of every kind. Throws boost::numeric overflow for an integer value
    // outside the int range.
    virtual std::wstring to_s(StringDecoder& decoder, int width) = 0;
    virtual ~IResult() = default;
};

class CResult : public IResult {
public:
    CResult(int run_id, int type, double value, std::wstring const& text);
    CResult(int run_id, int type, double value, int text_id);

    int get_RunID() override { return m_RunID; }
    int get_Type() override { return m_Type; }
    std::wstring to_s(StringDecoder& decoder, int width) override;

private:
    int m_RunID;
    int m_Type;
    double m_Value;
    int m_TextID = 0;
    bool m_Cached = false;
    std::wstring m_Text;
};

std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, std::wstring const& text);
std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, int text_id);

// Right-aligned fixed-point text with four decimals, "." as the decimal point whatever
// the process locale.
std::wstring format_Real(double value, int width);
std::wstring format_Integer(int value, int width);

// Appends the display text of a value of the given type, as IResult::to_s makes it;
// `text` is the decoded text of a RESULT_TEXT value. Throws as to_s does.
void append_Result(std::wstring& out, int type, double value, std::wstring const& text, int width);
// The same text at width -1 as UTF-8 bytes; `text` is the decoded text in UTF-8.
void append_Result(std::string& out, int type, double value, std::string const& text);

} // namespace qtr

// The decoder over the registered texts of one result set. Never adds a text.
class ResultStringDecoder : public qtr::StringDecoder {
public:
    explicit ResultStringDecoder(std::map<int, std::wstring> const* texts) : m_Texts(texts) {}
    std::wstring operator()(std::wstring& /*text*/) override { return L"OOPS"; }
    // The empty text for an id that was never registered.
    std::wstring operator()(int const& text_id) override;

private:
    std::map<int, std::wstring> const* m_Texts;
};
