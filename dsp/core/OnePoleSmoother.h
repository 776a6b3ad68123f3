#pragma once

// current += (target - current) * coefficient, once per sample.
struct OnePoleSmoother
{
    float current = 0.0f;
    float target = 0.0f;
    float coefficient = 1.0f;

    float step() noexcept
    {
        current += (target - current) * coefficient;
        return current;
    }

    void snap() noexcept { current = target; }
};
