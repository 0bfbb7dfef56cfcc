#pragma once

#include <cstdlib>
#include <memory>
#include <string>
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

// Sets an environment variable (or, with a null value, removes it) for a scope.
class ScopedEnv {
public:
    ScopedEnv(char const* name, char const* value) : m_Name(name) {
        if (char const* old = std::getenv(name))
            m_Old = old, m_Had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_Had)
            ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            ::unsetenv(m_Name.c_str());
    }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    std::string m_Name;
    std::string m_Old;
    bool m_Had = false;
};

} // namespace qtr_test
