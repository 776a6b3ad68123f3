/*
 * Animates a field of moving colour that reacts to the processor's output and to the mouse. Each
 * timer tick measures the latest output, adds colour and motion to the field, steps it, and asks
 * for a repaint only if the visible look has changed and the pacer agrees. Painting composes a new
 * frame only when the look or the size differs from the one it holds, then draws the palette
 * swatches on top. Mouse strokes go into the same field, and the chosen palette colours whatever
 * is added next.
 */
#include "ui/performance/ZenHeroComponent.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/DeviceImage.h"

#include <cmath>

namespace TyvUI
{
namespace
{
// Five colours for the field and the glow, then the two ends of the gradient that fills the
// palette's swatch.
struct Palette
{
    juce::uint32 colours[5];
    juce::uint32 swatchFrom, swatchTo;
};

constexpr Palette palettes[ZenHeroComponent::numPalettes] = {
    { { 0xFFFF8400, 0xFFFF6600, 0xFFFFA600, 0xFF6BBBEB, 0xFFFF6E52 }, 0xFFFFA600, 0xFFFF6600 },
    { { 0xFFFF2BFF, 0xFFDFFF00, 0xFFFF3300, 0xFFFF6BFF, 0xFFD4A396 }, 0xFFFF2BFF, 0xFFDFFF00 },
    { { 0xFF5BB5EC, 0xFFF578D0, 0xFFFFAE4A, 0xFFF5E851, 0xFFFF7654 }, 0xFF5BB5EC, 0xFFF578D0 },
    { { 0xFFFF386A, 0xFFBC4DFF, 0xFFFF6600, 0xFFFF3DAF, 0xFF5481FF }, 0xFFFF386A, 0xFFBC4DFF },
};

// The field moves on by this fixed step whatever time has really passed, so late or missed ticks
// slow the motion down instead of making it jump.
constexpr float tickSeconds = 0.016f;
constexpr int numSamples = ZenHeroComponent::fftSize;

// Both ends are included, so last must be below the size of the vector. Values below zero would
// come back as 0.
float largestOf (const std::vector<float>& bands, int first, int last)
{
    float largest = 0.0f;
    for (int j = first; j <= last; ++j)
        largest = juce::jmax (largest, bands[(size_t) j]);
    return largest;
}
} // namespace

// The FFT buffer is twice the FFT size because JUCE's in-place frequency-only transform needs that
// room. If the page is not visible yet, visibilityChanged starts the timer later.
ZenHeroComponent::ZenHeroComponent (TyvAudioProcessor& p)
    : spectrumBands ((size_t) numBands, 0.0f), processor (p), fftBuffer ((size_t) fftSize * 2, 0.0f)
{
    // The cover paints every pixel of its bounds opaquely, so nothing behind
    // it needs painting with each frame.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    seedSwirl (0.22f, 35.0f);
    if (isVisible())
        startTimerHz (60);
}

ZenHeroComponent::~ZenHeroComponent() { stopTimer(); }

// Colour indices wrap round the five entries, so callers may count past the end: index 6 gives
// colour 1. The palette index is clamped instead.
juce::Colour ZenHeroComponent::paletteColour (int i) const noexcept
{
    const auto& palette = palettes[juce::jlimit (0, numPalettes - 1, paletteIndex)];
    return juce::Colour (palette.colours[std::abs (i % 5)]);
}

// Places eight splats 45 degrees apart on a circle round the centre, each pushed at right angles
// to its radius so that together they turn the field. With distance 0.22 and speed 35 the first
// sits at (0.72, 0.5) and moves by (0, 35). The last three reuse colours 0 to 2.
void ZenHeroComponent::seedSwirl (float distance, float speed)
{
    for (int i = 0; i < 8; ++i)
    {
        const float a = juce::degreesToRadians (45.0f * (float) i);
        const float c = std::cos (a), s = std::sin (a);
        field.splat (0.5f + distance * c, 0.5f + distance * s, -speed * s, speed * c, paletteColour (i), 0.045f);
    }
}

void ZenHeroComponent::visibilityChanged()
{
    if (isVisible())
        startTimerHz (60);
    else
        stopTimer();
}

void ZenHeroComponent::timerCallback()
{
    // Shown but inside a hidden window: nothing to animate.
    if (isShowing())
        tick();
}

// Returns true only when a repaint was asked for. The field and the levels advance in either case,
// so a skipped frame does not hold the animation back.
bool ZenHeroComponent::tick()
{
    advance();

    const auto look = currentLook();
    if (look == requestedLook)
        return false; // a field at rest under a steady glow: the frame would not change

    if (! pacer.request())
        return false;
    // Stored only once the pacer has agreed. After a refusal the looks still differ, so the next
    // tick asks again, and the last change is shown even if the field then comes to rest.
    requestedLook = look;
    repaint();
    return true;
}

// No glow up to a level of 0.03; above that it grows with the level and stops at 0.22 * 0.85 =
// 0.187. A level of 0.5 gives 0.16 * 0.85 = 0.136.
float ZenHeroComponent::glowAlpha() const noexcept
{
    return level > 0.03f ? juce::jmin (0.32f * level, 0.22f) * 0.85f : 0.0f;
}

// Holds what decides whether a composed frame is still current. The glow is rounded down to steps
// of 1/1024, so 0.136 becomes 139 and smaller wobbles of the level cause no repaint; -1 stands for
// no glow. The hovered swatch is absent because it is drawn over the frame.
ZenHeroComponent::Look ZenHeroComponent::currentLook() const noexcept
{
    return { field.getVersion(), level > 0.03f ? (int) (glowAlpha() * 1024.0f) : -1, paletteIndex };
}

void ZenHeroComponent::readOutput (float& rms)
{
    const int writeIndex = processor.scopeWriteIndex.load();
    constexpr int mask = TyvAudioProcessor::scopeSize - 1;
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        // Reads the numSamples entries that end just before the write index, oldest first. The
        // mask wraps negative positions too, which works only while scopeSize is a power of two:
        // with a write index of 0 the last sample read is at -1 & mask, the end of the buffer.
        const int position = (writeIndex - numSamples + i) & mask;
        float mono = (processor.scopeBuffer[0][position].load() + processor.scopeBuffer[1][position].load()) * 0.5f;
        // A single NaN or infinity would get into the sum and from there into level, which is
        // smoothed from its own old value and would never recover.
        if (! std::isfinite (mono))
            mono = 0.0f;
        fftBuffer[(size_t) i] = mono;
        sum += (double) mono * mono;
    }
    rms = (float) std::sqrt (sum / numSamples);

    std::fill (fftBuffer.begin() + numSamples, fftBuffer.end(), 0.0f);
    // The RMS above comes from the plain samples; windowing first would lower it. From here on the
    // buffer is overwritten in place and ends up holding bin magnitudes.
    window.multiplyWithWindowingTable (fftBuffer.data(), (size_t) numSamples);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    for (int j = 0; j < numBands; ++j)
    {
        // The power of 2.2 makes low bands narrow and high bands wide: the band halfway up starts
        // at bin 55 of 255. Taking at least first + 1 as the end gives every band one bin or more,
        // so the lowest bands may share a bin.
        const int first = (int) (255.0 * std::pow ((double) j / numBands, 2.2));
        const int end = juce::jmin (juce::jmax ((int) (255.0 * std::pow ((double) (j + 1) / numBands, 2.2)), first + 1), 256);
        float peak = 0.0f;
        for (int bin = first; bin < end; ++bin)
            peak = juce::jmax (peak, fftBuffer[(size_t) bin]);
        const float db = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -80.0f) : -80.0f;
        // Maps -72 dB to 0 and -4 dB to 1, so -38 dB gives 0.5.
        const float x = juce::jlimit (0.0f, 1.0f, (db + 72.0f) / 68.0f);
        auto& band = spectrumBands[(size_t) j];
        // Rises fast and falls slowly: towards 1 a band goes 0, 0.6, 0.84, and back towards 0 it
        // goes 1, 0.88, 0.77.
        band = x > band ? 0.6f * x + 0.4f * band : 0.12f * x + 0.88f * band;
    }
}

void ZenHeroComponent::advance()
{
    // Advances per tick, not by the clock. Starting again after 1000 keeps the small increment
    // accurate in a float; the sines in react jump once at that point.
    time += 0.024f;
    if (time > 1000.0f)
        time = 0.0f;

    float rms = 0.0f;
    readOutput (rms);

    // react needs the level from before this tick, since the new one already contains part of the
    // rise it looks for. An RMS of 0.4 over an old level of 0.2 gives 0.33. Values under 0.0025
    // become 0, so silence settles completely instead of fading on.
    const float oldLevel = level;
    float next = rms > oldLevel ? 0.65f * rms + 0.35f * oldLevel : 0.12f * rms + 0.88f * oldLevel;
    level = next < 0.0025f ? 0.0f : next;

    react (rms, oldLevel);
    field.step (tickSeconds);
}

void ZenHeroComponent::react (float rms, float oldLevel)
{
    // An onset: the RMS must exceed the smoothed level by 15 percent, so over 0.2 it takes more
    // than 0.23, and the floor of 0.035 ignores quiet noise. It adds two splats on opposite sides
    // of the centre with opposite pushes, which spin the field. Each onset turns the pair by 0.42
    // radians, about 24 degrees, and moves to the next colour.
    if (rms > 1.15f * oldLevel && rms > 0.035f)
    {
        colourStep = (colourStep + 1) % 5;
        const float a = angle;
        angle += 0.42f;
        const float d = 0.16f * std::sin (2.0f * time) + 0.1f;
        const float strength = 95.0f * rms + 35.0f;
        const float c = std::cos (a), s = std::sin (a);
        field.splat (0.5f + 1.4f * d * c, 0.5f + d * s, -strength * s, strength * c, paletteColour (colourStep), 0.045f);
        field.splat (0.5f - 1.4f * d * c, 0.5f - d * s, strength * s, -strength * c, paletteColour (colourStep + 2), 0.045f);
    }

    if (level <= 0.015f)
        return;

    // The lowest six bands push upwards from below the centre; the velocity is negative because y
    // grows downwards. Flipping bassSide alternates colours 0 and 1.
    const float bass = largestOf (spectrumBands, 0, 5);
    if (bass > 0.15f)
    {
        field.splat (0.5f, 0.72f, 15.0f * std::sin (4.0f * time), -42.0f * bass, paletteColour (bassSide ? 0 : 1), 0.05f);
        bassSide = ! bassSide;
    }

    const float mids = largestOf (spectrumBands, 12, 27);
    if (mids > 0.18f)
    {
        // The source travels round an ellipse centred on (0.5, 0.45). Its push turns at a rate of
        // 3.0 against 2.8 for its position, so the angle between them keeps drifting.
        field.splat (0.5f + 0.28f * std::sin (2.8f * time), 0.45f + 0.18f * std::cos (2.8f * time), 35.0f * std::cos (3.0f * time),
                     35.0f * std::sin (3.0f * time), paletteColour (midSide ? 2 : 3), 0.038f);
        midSide = ! midSide;
    }
}

//==============================================================================
int ZenHeroComponent::swatchAt (juce::Point<float> position) const noexcept
{
    // The hit boxes reach 4 px beyond the 20 px circles on each side. They repeat the spacing of
    // 29 used in paintSwatches, so the two must be changed together.
    const float w = (float) getWidth(), h = (float) getHeight();
    for (int i = 0; i < numPalettes; ++i)
        if (juce::Rectangle<float> (w - 141.0f + 29.0f * (float) i, h - 46.0f, 28.0f, 28.0f).contains (position))
            return i;
    return -1;
}

void ZenHeroComponent::mouseMove (const juce::MouseEvent& e)
{
    const int swatch = swatchAt (e.position);
    if (swatch == hoveredSwatch)
        return;
    hoveredSwatch = swatch;
    // Repaints only the swatch panel with a margin of 6 px. Hovering does not change the look, so
    // paint can reuse its frame if nothing else has moved.
    repaint (getWidth() - 153, getHeight() - 54, 139, 44);
}

void ZenHeroComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredSwatch < 0)
        return;
    hoveredSwatch = -1;
    repaint (getWidth() - 153, getHeight() - 54, 139, 44);
}

void ZenHeroComponent::mouseDown (const juce::MouseEvent& e)
{
    const int swatch = swatchAt (e.position);
    if (swatch >= 0)
    {
        // Set before the early return, so a press on the palette already chosen also keeps the
        // drag that follows from painting into the field. mouseUp clears it.
        swatchPressed = true;
        if (swatch == paletteIndex)
            return;
        // The index has to change before seedSwirl, which takes its colours from the current
        // palette.
        paletteIndex = swatch;
        colourStep = 0;
        seedSwirl (0.18f, 32.0f);
        repaint();
        return;
    }

    // Gives the first drag event a starting point; without it the stroke would begin with a jump
    // from where the last one ended. The press itself adds colour with no push.
    lastMouse = e.position;
    colourStep = (colourStep + 1) % 5;
    if (getWidth() > 0 && getHeight() > 0)
        field.splat (e.position.x / (float) getWidth(), e.position.y / (float) getHeight(), 0.0f, 0.0f, paletteColour (colourStep), 0.05f);
}

void ZenHeroComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (swatchPressed || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto delta = e.position - lastMouse;
    // The colour changes after more than 28 px of travel, summed over drag events. The sum carries
    // over from one stroke to the next.
    dragTravel += delta.getDistanceFromOrigin();
    if (dragTravel > 28.0f)
    {
        dragTravel = 0.0f;
        colourStep = (colourStep + 1) % 5;
    }
    field.splat (e.position.x / (float) getWidth(), e.position.y / (float) getHeight(), 4.5f * delta.x, 4.5f * delta.y,
                 paletteColour (colourStep), 0.038f);
    lastMouse = e.position;
}

void ZenHeroComponent::mouseUp (const juce::MouseEvent&) { swatchPressed = false; }

//==============================================================================
void ZenHeroComponent::resized()
{
    frameValid = false;
}

// The frame at the page's size in device pixels: the field's picture, under
// the glow of a sounding output (a horizontal gradient between palette
// colours 0 and 2 across the middle third) and the vignette, which darkens
// towards the corners from nothing at the centre to 0xC0040508 at the
// corner's distance (a circle in the page's own pixels).
void ZenHeroComponent::composeFrame (juce::Rectangle<int> size)
{
    const int fw = size.getWidth(), fh = size.getHeight();
    // The frame, the vignette and the glow rows depend on the pixel size, so they are rebuilt only
    // when it changes and reused otherwise.
    if (frame.getWidth() != fw || frame.getHeight() != fh)
    {
        frame = juce::Image (juce::Image::RGB, fw, fh, false, juce::SoftwareImageType());
        const float w = (float) getWidth(), h = (float) getHeight();
        const float reach = std::hypot (w * 0.5f, h * 0.5f);
        constexpr float strength = (float) 0xC0 / 255.0f;
        vignette.resize ((size_t) fw * (size_t) fh);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
            {
                // Distances are measured from pixel centres and scaled back to page units, so the
                // circle stays round whatever the pixel scale. Halfway to the corner the share is
                // 0.753 * 0.5, about 0.38.
                const float dx = (((float) x + 0.5f) / (float) fw - 0.5f) * w, dy = (((float) y + 0.5f) / (float) fh - 0.5f) * h;
                vignette[(size_t) y * (size_t) fw + (size_t) x] = strength * juce::jmin (1.0f, std::hypot (dx, dy) / reach);
            }
        glow.resize ((size_t) fw * 3);
    }

    const float alpha = glowAlpha();
    const float keep = 1.0f - alpha;
    std::fill (glow.begin(), glow.end(), 0.0f);
    if (alpha > 0.0f)
    {
        const auto from = paletteColour (0), to = paletteColour (2);
        for (int x = 0; x < fw; ++x)
        {
            // The blend runs from 35 to 65 percent of the width, with 0.5 in the middle; outside
            // it the end colours hold. The three planes lie one after another and are already
            // multiplied by alpha.
            const float t = juce::jlimit (0.0f, 1.0f, (((float) x + 0.5f) / (float) fw - 0.35f) / 0.3f);
            const auto c = from.interpolatedWith (to, t);
            glow[(size_t) x] = alpha * (float) c.getRed();
            glow[(size_t) (fw + x)] = alpha * (float) c.getGreen();
            glow[(size_t) (2 * fw + x)] = alpha * (float) c.getBlue();
        }
    }

    field.renderInto (frame, [this, keep] (int y, float* red, float* green, float* blue, int width) {
        const float* share = &vignette[(size_t) y * (size_t) width];
        const float* lit[3] = { glow.data(), glow.data() + width, glow.data() + 2 * width };
        float* planes[3] = { red, green, blue };
        constexpr float ground[3] = { 4.0f, 5.0f, 8.0f };
        for (int c = 0; c < 3; ++c)
        {
            float* p = planes[c];
            const float* l = lit[c];
            const float g0 = ground[c];
            // Glow first, then vignette, so the corners darken the glow as well. With a red of
            // 200, a glow of 255 at 0.136 and a share of 0.376, the lit value is 207.5 and the
            // result about 131.
            for (int x = 0; x < width; ++x)
                p[x] = (p[x] * keep + l[x]) * (1.0f - share[x]) + g0 * share[x];
        }
    });
    composedLook = currentLook();
    frameValid = true;
}

void ZenHeroComponent::paint (juce::Graphics& g)
{
    if (getWidth() < 10 || getHeight() < 10)
        return;
    const auto bounds = getLocalBounds().toFloat();
    const auto pixels = DeviceImage::pixelSize (*this, g, bounds);
    const juce::Rectangle<int> size (pixels.x, pixels.y);
    // Must be read before composeFrame, which replaces the frame and would make the sizes match.
    const bool resizing = frame.getBounds() != size;
    // Starts before composing, so the pacer's measurement covers that work as well as the drawing.
    pacer.paintStarted();
    if (! frameValid || composedLook != currentLook() || resizing)
        composeFrame (size);

    // The frame covers the bounds; only the rim, where the page's edge may
    // fall between device pixels, lets the ground show.
    g.setColour (juce::Colour (0xFF06070Au));
    g.fillRect (bounds.withWidth (2.0f));
    g.fillRect (bounds.withLeft (bounds.getRight() - 2.0f));
    g.fillRect (bounds.withHeight (2.0f));
    g.fillRect (bounds.withTop (bounds.getBottom() - 2.0f));

    // The chromatic offset of a loud output, two copies of the picture
    // shifted sideways at 0.35 opacity, lies wholly under the opaque picture
    // drawn over it, so it is never drawn.
    DeviceImage::draw (g, frame, bounds);

    paintSwatches (g, bounds.getWidth(), bounds.getHeight());

    // A new size measures its vignette once; that is not a frame's cost.
    if (! resizing)
        pacer.paintEnded();
}

void ZenHeroComponent::paintSwatches (juce::Graphics& g, float w, float h)
{
    // Four circles of 20 px, 29 px apart, leave 10 px free at each end of this panel.
    const juce::Rectangle<float> panel (w - 147.0f, h - 48.0f, 127.0f, 32.0f);
    g.setColour (juce::Colour (0xBB06080Eu));
    g.fillRoundedRectangle (panel, 16.0f);
    g.setColour (juce::Colour (0x33FFFFFFu));
    g.drawRoundedRectangle (panel, 16.0f, 1.0f);

    for (int i = 0; i < numPalettes; ++i)
    {
        const juce::Rectangle<float> swatch (w - 137.0f + 29.0f * (float) i, h - 42.0f, 20.0f, 20.0f);
        const auto centre = swatch.getCentre();
        g.setGradientFill (juce::ColourGradient (juce::Colour (palettes[i].swatchFrom), swatch.getTopLeft(),
                                                 juce::Colour (palettes[i].swatchTo), swatch.getBottomRight(), false));
        g.fillEllipse (swatch);
        g.setColour (juce::Colour (0x55FFFFFFu));
        g.drawEllipse (swatch, 0.8f);

        // The chosen swatch keeps its ring and dot even under the mouse; the thinner hover ring is
        // for the others.
        if (i == paletteIndex)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (juce::Rectangle<float> (26.0f, 26.0f).withCentre (centre), 1.8f);
            g.setColour (juce::Colours::white.withAlpha (0.9f));
            g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre (centre));
        }
        else if (i == hoveredSwatch)
        {
            g.setColour (juce::Colour (0x88FFFFFFu));
            g.drawEllipse (juce::Rectangle<float> (24.0f, 24.0f).withCentre (centre), 1.2f);
        }
    }
}
} // namespace TyvUI
