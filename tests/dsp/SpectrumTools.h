#pragma once

// The spectrum helpers live in support/SignalMeasure.h; this header stays
// for the tests that still include it by this name.
#include "support/SignalMeasure.h"
