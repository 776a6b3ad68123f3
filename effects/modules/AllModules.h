#pragma once

// Every module family; each specialises FxModuleOf for its types.
#include "effects/modules/DelaysTape.h"
#include "effects/modules/Dynamics.h"
#include "effects/modules/EqFilters.h"
#include "effects/modules/Granular.h"
#include "effects/modules/Modulation.h"
#include "effects/modules/Reverbs.h"
#include "effects/modules/Saturation.h"
#include "effects/modules/Spectral.h"
