#pragma once

#include <functional>
#include <memory>

namespace qtr {

class ILog;
class IUI;
class IIO_Services;
class ISession;

// The start-up steps of the entry; tests replace them to provoke failures.
struct SCmdStartup {
    std::function<std::shared_ptr<ILog>()> mk_Log;
    std::function<std::shared_ptr<IUI>()> mk_UI;
    std::function<std::shared_ptr<IIO_Services>()> mk_IOServices;
    std::function<std::shared_ptr<ISession>(std::shared_ptr<IUI>, std::shared_ptr<IIO_Services>)>
        mk_Session;
    // Initialises the toolkit; false when it cannot.
    std::function<bool(int& argc, wchar_t** argv)> init_Toolkit;

    // The program's own steps.
    static SCmdStartup standard();
};

// The whole program: answers its exit code. Arguments are taken as UTF-8 whatever the
// process locale.
int cmd_Main(int argc, char** argv, SCmdStartup const& startup = SCmdStartup::standard());

} // namespace qtr
