#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tyvtest
{
// A brass or strings section prepared at `rate`, rendered the way the audio
// block drives it: the per-block voice refresh every 64 samples.
template <typename Section, typename Settings>
struct SectionFixture : ::testing::Test
{
    static constexpr double rate = 44100.0;

    std::unique_ptr<Section> section = std::make_unique<Section>();
    Settings settings;

    void SetUp() override { section->prepare (rate); }

    void render (size_t samples, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr,
                 float pitchFactor = 1.0f, float semitoneOffset = 0.0f)
    {
        for (size_t i = 0; i < samples; ++i)
        {
            if (i % 64 == 0)
                section->updateVoices (settings);
            float l = 0.0f, r = 0.0f;
            section->renderSample (settings, pitchFactor, semitoneOffset, &l, &r);
            if (left != nullptr)
                left->push_back (l);
            if (right != nullptr)
                right->push_back (r);
        }
    }

    int soundingVoices() const
    {
        int n = 0;
        for (const auto& v : section->voices)
            n += v.isSounding() ? 1 : 0;
        return n;
    }
};
} // namespace tyvtest
