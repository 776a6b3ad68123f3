#pragma once

namespace tyvtest
{
// Reads what the X server has sent this program's own connection into the
// library's queue without dispatching it, as a paint that waits for the
// server (or any request that waits for a reply) does; returns how many
// events then wait there (0 without a display).
int readWindowSystemInputWithoutDispatching();
} // namespace tyvtest
