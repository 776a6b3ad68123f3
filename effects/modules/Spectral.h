#pragma once

#include "effects/FxModule.h"
