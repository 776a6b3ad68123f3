/*
 * The first call to either function creates the process's one temporary home and redirects the
 * environment to it.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace tyvtest
{
const std::string& useTemporaryHome()
{
    // Initialised once, so later calls return the same path; after a throw the next call tries
    // again.
    static const std::string home = [] {
        const char* base = std::getenv ("TMPDIR");
        // mkdtemp overwrites the X's in place, so pattern then holds the real path.
        std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/tyvessa-test-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home folder");

        const std::string config = pattern + "/.config";
        mkdir (config.c_str(), 0700);
        setenv ("HOME", pattern.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        return pattern;
    }();
    return home;
}

std::string configHome()
{
    return useTemporaryHome() + "/.config";
}
} // namespace tyvtest
