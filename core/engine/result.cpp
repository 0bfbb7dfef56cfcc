#include "core/engine/result.h"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qtr {

CResult::CResult(int run_id, int type, double value, std::wstring const&)
    : m_RunID(run_id), m_Type(type), m_Value(value) {}

CResult::CResult(int run_id, int type, double value, int text_id)
    : m_RunID(run_id), m_Type(type), m_Value(value), m_TextID(text_id) {}

std::wstring format_Real(double value, int width) {
    // The classic locale keeps "." whatever the program has set; the stream's fixed
    // format rounds like printf's "%.4f".
    std::wostringstream os;
    os.imbue(std::locale::classic());
    os << std::fixed << std::setprecision(4) << std::right << std::setw(width) << value;
    return os.str();
}

std::wstring format_Integer(int value, int width) {
    std::wostringstream os;
    os.imbue(std::locale::classic());
    os << std::right << std::setw(width) << value;
    return os.str();
}

namespace {

std::wstring pad_Text(std::wstring const& text, int width) {
    if (width < 0 || static_cast<std::size_t>(width) <= text.size())
        return text;
    return std::wstring(static_cast<std::size_t>(width) - text.size(), L' ') + text;
}

int to_Int(double value) {
    if (std::isnan(value))
        throw boost::numeric::bad_numeric_cast();
    if (value <= -2147483649.0)
        throw boost::numeric::negative_overflow();
    if (value >= 2147483648.0)
        throw boost::numeric::positive_overflow();
    return static_cast<int>(value);
}

} // namespace

std::wstring CResult::to_s(StringDecoder& decoder, int width) {
    if (m_Cached && (width == -1 || static_cast<std::size_t>(width) == m_Text.size()))
        return m_Text;
    int const num_width = width == -1 ? 12 : width;
    int const text_width = width == -1 ? -1 : width;
    std::wstring text;
    switch (get_Type()) {
    case RESULT_REAL:
        text = format_Real(m_Value, num_width);
        break;
    case RESULT_INTEGER:
        text = format_Integer(to_Int(m_Value), num_width);
        break;
    case RESULT_TEXT:
        text = pad_Text(decoder(m_TextID), text_width);
        break;
    case RESULT_NONE:
        text = pad_Text(L"N/A", text_width);
        break;
    default:
        text = L"Type error";
        break;
    }
    m_Text = text;
    m_Cached = true;
    return text;
}

std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, std::wstring const& text) {
    return std::make_shared<CResult>(run_id, type, value, text);
}

std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, int text_id) {
    return std::make_shared<CResult>(run_id, type, value, text_id);
}

} // namespace qtr

std::wstring ResultStringDecoder::operator()(int const& text_id) {
    if (!m_Texts)
        return std::wstring();
    auto const it = m_Texts->find(text_id);
    return it == m_Texts->end() ? std::wstring() : it->second;
}
