#pragma once

// FX rack modules: spectral and harmonic.
#include "effects/FxModule.h"
