#pragma once

// FX rack modules: granular.
#include "effects/FxModule.h"
