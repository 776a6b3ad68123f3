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

    // Whether step() would leave current as it is (a glide comes to rest
    // where its step rounds away, not always on the target).
    bool atRest() const noexcept { return current + (target - current) * coefficient == current; }
};
