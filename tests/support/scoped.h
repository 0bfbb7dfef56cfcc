#pragma once

#include <memory>
#include <utility>

namespace qtr_test {

// Puts an object into one of the process-wide holders (log, change tracker, session) for a
// scope, and what the holder had before back at its end.
template <class Interface, std::shared_ptr<Interface> (*Set)(std::shared_ptr<Interface>)>
class Scoped {
public:
    explicit Scoped(std::shared_ptr<Interface> held) : m_Previous(Set(std::move(held))) {}
    ~Scoped() { Set(std::move(m_Previous)); }
    Scoped(Scoped const&) = delete;
    Scoped& operator=(Scoped const&) = delete;

private:
    std::shared_ptr<Interface> m_Previous;
};

} // namespace qtr_test
