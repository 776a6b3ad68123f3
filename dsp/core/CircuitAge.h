#pragma once

// The circuit-age choice index to the factor that scales every analog voice's
// fixed tolerances: "Pristine (0%)" 0, "Classic 1980" 1, "Warm Aged" 2.2,
// "Dusty Relic" 4; any other index counts as "Classic 1980".
inline float circuitAgeFactor (int circuitAge) noexcept
{
    switch (circuitAge)
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return 2.2f;
        case 3: return 4.0f;
        default: return 1.0f;
    }
}
