#pragma once

#include <string>

namespace tyvtest
{
// Points HOME and XDG_CONFIG_HOME at a fresh temporary directory for the
// rest of the process, so that no test reads or writes the user's files.
// Returns the directory.
const std::string& useTemporaryHome();

// The temporary application-data folder (XDG_CONFIG_HOME).
std::string configHome();
} // namespace tyvtest
