#pragma once

#include <boost/format.hpp>

#include <string>

namespace qtr {

// The one way to fill a message with values: printf-style placeholders ("%d", "%s",
// "%ls", "%lld", "%.3f", ...), each taking the next value whatever its type, so a
// catalogue text's "%s" takes a wide text. A pattern that does not fit its values comes
// back unchanged rather than throwing from inside an error report.
template <class... Values>
std::wstring format_Message(std::wstring const& pattern, Values const&... values) {
    try {
        boost::wformat f(pattern);
        (void)(f % ... % values);
        return f.str();
    } catch (boost::io::format_error const&) {
        return pattern;
    }
}

} // namespace qtr
