#pragma once

// FX rack modules: delays and tape.
#include "effects/FxModule.h"
