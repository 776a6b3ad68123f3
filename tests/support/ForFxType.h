#pragma once

#include "effects/FxTypes.h"

namespace tyvtest
{
using ::forFxType;
} // namespace tyvtest
