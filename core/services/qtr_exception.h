#pragma once

#include <exception>
#include <string>

// The program's exception for unrecoverable conditions. Catch sites read `message`;
// what() is deliberately left as the standard library's generic text.
class qtr_exception : public std::exception {
public:
    qtr_exception(std::wstring prefix, std::wstring detail) : message(std::move(prefix)) {
        message += detail;
    }
    virtual ~qtr_exception() noexcept;

    std::wstring message;
};

// Thrown by the class census when a class value would be entered twice.
class duplicate_class_in_census : public qtr_exception {
public:
    explicit duplicate_class_in_census(std::wstring detail)
        : qtr_exception(L"Class census error. Most likely caused by NODATA and BACKGROUND having "
                        L"the same value.",
                        std::move(detail)) {}
};

// Thrown by the class census when its class limit is exceeded.
class too_many_classes_in_layer : public qtr_exception {
public:
    explicit too_many_classes_in_layer(std::wstring detail)
        : qtr_exception(L"Too many classes in layer: ", std::move(detail)) {}
};

// Thrown by the progress reporter once a run has been cancelled.
class user_interruption : public qtr_exception {
public:
    explicit user_interruption(std::wstring detail)
        : qtr_exception(L"Analysis interrupted by user.", std::move(detail)) {}
};

namespace qtr {
using ::duplicate_class_in_census;
using ::qtr_exception;
using ::too_many_classes_in_layer;
using ::user_interruption;
} // namespace qtr
