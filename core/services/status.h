#pragma once

namespace qtr {

// The answers of loads, saves and parameter setters. The numbers are fixed: callers and
// stored interfaces compare against them.
constexpr int STATUS_OK = 1;
constexpr int STATUS_FAILED = 10;

} // namespace qtr
