#pragma once

// FX rack modules: reverbs and resonators.
#include "effects/FxModule.h"
