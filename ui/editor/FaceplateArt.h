#pragma once

#include <JuceHeader.h>

// The faceplate's artwork, painted by code rather than shipped as pictures:
// a dark tileable grain for the panel, two wooden end cheeks and the
// instrument's wordmark. Each is made on first use and kept in JUCE's image
// cache for as long as something holds it, so every editor shares one copy.
namespace TyvUI::FaceplateArt
{
constexpr int textureSize = 512;
constexpr int cheekWidth = 179, cheekHeight = 2880;
constexpr int wordmarkWidth = 1868, wordmarkHeight = 427;

juce::Image texture();
juce::Image leftCheek();
juce::Image rightCheek();
// Null when the wordmark's typeface cannot be made.
juce::Image wordmark();

// The three images the faceplate draws the wordmark with: a lit face (the
// letters white fading to light grey-blue, the red-orange accent kept), a
// white glow and a dark shadow, each with the wordmark's own alpha.
struct WordmarkImages
{
    juce::Image face, glow, shadow;

    bool isValid() const noexcept { return face.isValid() && glow.isValid() && shadow.isValid(); }
};

// Derived from any wordmark; empty images for an invalid one.
WordmarkImages deriveWordmarkImages (const juce::Image& wordmark);
// Those of wordmark(), derived once and cached like it.
WordmarkImages standardWordmarkImages();
// Those of any wordmark: the cached ones for wordmark() itself.
WordmarkImages wordmarkImagesFor (const juce::Image& source);

// The image reduced by halving (each pixel the mean of four) while it stays
// at least minWidth x minHeight, so that a large picture drawn small keeps
// its detail without shimmering. The image itself when it is small already.
juce::Image halvedTowards (const juce::Image& image, int minWidth, int minHeight);
} // namespace TyvUI::FaceplateArt
