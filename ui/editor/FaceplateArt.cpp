/*
 * Generates the faceplate's pictures in code and caches them. The texture and wood cheeks are
 * shaded pixel by pixel from seeded noise, so a picture that has to be made again comes out the
 * same. The wordmark is drawn from a font and then split by deriveWordmarkImages into face, glow
 * and shadow, which relies on the colours makeWordmark uses. halvedTowards makes smaller copies by
 * repeated halving and remembers the latest ones in a list that belongs to the message thread.
 */
#include "ui/editor/FaceplateArt.h"

#include "ui/widgets/InterFonts.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace TyvUI::FaceplateArt
{
namespace
{
    // Cache keys of the generated images.
    constexpr juce::int64 textureKey = 0x7479760001LL;
    constexpr juce::int64 leftCheekKey = 0x7479760002LL;
    constexpr juce::int64 rightCheekKey = 0x7479760003LL;
    constexpr juce::int64 wordmarkKey = 0x7479760004LL;
    constexpr juce::int64 faceKey = 0x7479760005LL;
    constexpr juce::int64 glowKey = 0x7479760006LL;
    constexpr juce::int64 shadowKey = 0x7479760007LL;

    // Returns the cached image or makes and stores it. An invalid result is not stored, so a
    // failed picture is tried again on the next call.
    template <typename Make>
    juce::Image cached (juce::int64 key, Make&& make)
    {
        auto image = juce::ImageCache::getFromHashCode (key);
        if (! image.isValid())
        {
            image = make();
            if (image.isValid())
                juce::ImageCache::addImageToCache (image, key);
        }
        return image;
    }

    //==========================================================================
    // Noise: a hash of the lattice point, smoothly interpolated; the lattice
    // wraps every `period` cells so that a tile joins its neighbours.
    float hash (int x, int y, std::uint32_t seed) noexcept
    {
        // Mixes the coordinates and seed with unsigned arithmetic, where overflow and negative
        // coordinates simply wrap. The low 24 bits fit a float exactly, so the result reaches 0
        // but stays below 1.
        std::uint32_t h = (std::uint32_t) x * 0x8DA6B343u ^ (std::uint32_t) y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        h ^= h >> 15;
        return (float) (h & 0xFFFFFFu) / (float) 0x1000000;
    }

    // The second modulo brings negative indices into range: -1 with period 4 gives -1, then 3. A
    // period of 0 turns wrapping off.
    int wrap (int i, int period) noexcept { return period > 0 ? ((i % period) + period) % period : i; }

    // Maps 0, 0.5 and 1 to themselves with a flat slope at both ends, so no crease shows where two
    // noise cells meet.
    float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

    // Value noise in 0..1 at (x, y) measured in cells of size cellX x cellY.
    float valueNoise (float x, float y, float cellX, float cellY, int periodX, int periodY, std::uint32_t seed) noexcept
    {
        const float fx = x / cellX, fy = y / cellY;
        // Floor, not truncation, keeps cells left of or above zero the right way round. The far
        // corner is wrapped as well, so in the last cell of a period it is lattice point 0, which
        // is what closes the tile.
        const int ix = (int) std::floor (fx), iy = (int) std::floor (fy);
        const float tx = smooth (fx - (float) ix), ty = smooth (fy - (float) iy);
        const int x0 = wrap (ix, periodX), x1 = wrap (ix + 1, periodX);
        const int y0 = wrap (iy, periodY), y1 = wrap (iy + 1, periodY);
        const float a = hash (x0, y0, seed), b = hash (x1, y0, seed);
        const float c = hash (x0, y1, seed), d = hash (x1, y1, seed);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

    juce::uint8 channel (float v) noexcept { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v)); }

    template <typename Shade>
    juce::Image paintPixels (int width, int height, Shade&& shade)
    {
        // The image starts uncleared because the loops write every pixel. For the same reason
        // `shade` must set r, g and b on each call, as they are passed in uninitialised.
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float r, g, b;
                shade (x, y, r, g, b);
                data.setPixelColour (x, y, juce::Colour (channel (r), channel (g), channel (b)));
            }
        return image;
    }

    //==========================================================================
    // A dark, faintly mottled grain with a trace of horizontal brushing.
    juce::Image makeTexture()
    {
        constexpr int n = textureSize;
        return paintPixels (n, n, [] (int x, int y, float& r, float& g, float& b) {
            const float fx = (float) x, fy = (float) y;
            float mottle = 0.0f, amplitude = 0.5f;
            for (int octave = 0; octave < 4; ++octave)
            {
                // Cells of 64, 32, 16 and 8 pixels carry weights 0.5, 0.25, 0.125 and 0.0625. The
                // periods are whole cells, so the tile joins up only if textureSize is a multiple
                // of 64.
                const float cell = 64.0f / (float) (1 << octave);
                mottle += amplitude * valueNoise (fx, fy, cell, cell, (int) (n / cell), (int) (n / cell), 11u + (std::uint32_t) octave);
                amplitude *= 0.5f;
            }
            // Cells 64 wide and one pixel high stretch the noise into horizontal streaks.
            const float brushed = valueNoise (fx, fy, 64.0f, 1.0f, n / 64, n, 29u);
            const float grain = hash (x, y, 47u);
            // The weights above add up to 0.9375, so the mottle averages about 0.47; subtracting
            // that centres the result on 30. The three terms together keep v between roughly 16
            // and 44, so clamping is not needed.
            const float v = 30.0f + 14.0f * (mottle - 0.47f) + 6.0f * (brushed - 0.5f) + 9.0f * (grain - 0.5f);
            r = v;
            g = v + 1.0f;
            b = v + 3.5f;
        });
    }

    // Vertical wood grain: warped growth lines over fine fibres, darker
    // towards both edges as if the cheek were rounded.
    juce::Image makeCheek (std::uint32_t seed)
    {
        return paintPixels (cheekWidth, cheekHeight, [seed] (int x, int y, float& r, float& g, float& b) {
            const float fx = (float) x, fy = (float) y;
            // Cells much taller than wide make the lines bend slowly down the cheek. Period 0
            // leaves this noise unwrapped, so a cheek does not tile.
            const float warp = valueNoise (fx, fy, 48.0f, 900.0f, 0, 0, seed) + 0.4f * valueNoise (fx, fy, 16.0f, 300.0f, 0, 0, seed + 1u);
            // Counted in whole lines, as the sine below multiplies by two pi: 0.09 per pixel puts
            // them about 11 pixels apart before the warp shifts them.
            const float lines = fx * 0.09f + warp * 1.7f + 0.35f * std::sin (fy * 0.0016f + (float) seed);
            // The fifth power thins the lines: a sine halfway up gives 0.5, which becomes about
            // 0.03, so only the crests stay dark.
            const float ring = std::pow (0.5f + 0.5f * std::sin (lines * juce::MathConstants<float>::twoPi), 5.0f);
            const float fibres = valueNoise (fx, fy, 1.3f, 55.0f, 0, 0, seed + 2u);
            const float patches = valueNoise (fx, fy, 90.0f, 700.0f, 0, 0, seed + 3u);
            // Rises from near 0 at either side to 1 in the middle, which takes the shade from
            // about 0.72 up to 1.
            const float edge = std::sin (juce::MathConstants<float>::pi * (fx + 0.5f) / (float) cheekWidth);
            const float shade = 0.72f + 0.28f * std::sqrt (juce::jmax (0.0f, edge));

            // 0 = dark heartwood line, 1 = the lighter grain between lines.
            float t = 0.62f + 0.22f * (patches - 0.5f) + 0.16f * (fibres - 0.5f) - 0.45f * ring;
            t = juce::jlimit (0.0f, 1.0f, t) * shade;
            r = 44.0f + (118.0f - 44.0f) * t;
            g = 19.0f + (58.0f - 19.0f) * t;
            b = 10.0f + (26.0f - 10.0f) * t;
        });
    }

    // The name in Inter ExtraBold, spaced out, in light grey over transparency,
    // with a red-orange stripe along its foot.
    juce::Image makeWordmark()
    {
        const auto typeface = makeTypeface (builtInFontData (InterFace::extraBold));
        // The invalid image returned here is passed over by the cache and gives an empty set in
        // deriveWordmarkImages.
        if (typeface == nullptr)
            return {};

        // The 300 is only a working size; the outlines are scaled to their area further down.
        auto font = interFont (typeface, 300.0f);
        font.setExtraKerningFactor (0.08f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "TYVESSA", 0.0f, 0.0f);
        juce::Path letters;
        glyphs.createPath (letters);
        if (letters.isEmpty())
            return {};

        const float margin = 16.0f;
        // The letters end at or above 78% of the height. The stripe begins 7% lower and is 7.5%
        // high, so it ends by 92.5% and stays inside the image.
        const juce::Rectangle<float> lettersArea (margin, margin, (float) wordmarkWidth - 2.0f * margin, (float) wordmarkHeight * 0.78f - margin);
        letters.applyTransform (letters.getTransformToScaleToFit (lettersArea, true, juce::Justification::centred));
        const auto box = letters.getBounds();

        juce::Image image (juce::Image::ARGB, wordmarkWidth, wordmarkHeight, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF4F6FAu), 0.0f, box.getY(), juce::Colour (0xFFC9CFD9u), 0.0f, box.getBottom(), false));
        g.fillPath (letters);

        const float stripeTop = box.getBottom() + (float) wordmarkHeight * 0.07f;
        const float stripeHeight = (float) wordmarkHeight * 0.075f;
        juce::Path stripe;
        // The ends are inset by the stripe's own height, which slants them at 45 degrees.
        stripe.startNewSubPath (box.getX() + stripeHeight, stripeTop);
        stripe.lineTo (box.getRight(), stripeTop);
        stripe.lineTo (box.getRight() - stripeHeight, stripeTop + stripeHeight);
        stripe.lineTo (box.getX(), stripeTop + stripeHeight);
        stripe.closeSubPath();
        // This colour has red 232 and green 64, which passes the accent test in
        // deriveWordmarkImages (red above 140, green below 70). A new colour outside those limits
        // would be repainted as part of the letters.
        g.setColour (juce::Colour (0xFFE8401Cu));
        g.fillPath (stripe);
        return image;
    }
} // namespace

juce::Image texture() { return cached (textureKey, makeTexture); }
juce::Image leftCheek() { return cached (leftCheekKey, [] { return makeCheek (3u); }); }
juce::Image rightCheek() { return cached (rightCheekKey, [] { return makeCheek (8u); }); }
juce::Image wordmark() { return cached (wordmarkKey, makeWordmark); }

//==============================================================================
WordmarkImages deriveWordmarkImages (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    // The loops below read and write raw PixelARGB values, so other formats have to be converted
    // first.
    const auto argb = source.convertedToFormat (juce::Image::ARGB);
    const int w = argb.getWidth(), h = argb.getHeight();
    WordmarkImages out;
    // The three images are cleared at the start because the loop skips fully transparent pixels.
    out.face = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    out.glow = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    out.shadow = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData face (out.face, juce::Image::BitmapData::writeOnly);
    juce::Image::BitmapData glow (out.glow, juce::Image::BitmapData::writeOnly);
    juce::Image::BitmapData shadow (out.shadow, juce::Image::BitmapData::writeOnly);

    // ARGB images hold premultiplied pixels, so straight colours have to pass through here before
    // they are stored.
    const auto premultiplied = [] (int alpha, int r, int g, int b) {
        juce::PixelARGB p ((juce::uint8) alpha, (juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
        p.premultiply();
        return p;
    };

    for (int y = 0; y < h; ++y)
    {
        // The face runs from white (255, 255, 255) in the top row towards (228, 232, 238) at the
        // bottom.
        const float t = (float) y / (float) h;
        const int gr = juce::jlimit (0, 255, (int) (228.0f + 27.0f * (1.0f - t)));
        const int gg = juce::jlimit (0, 255, (int) (232.0f + 23.0f * (1.0f - t)));
        const int gb = juce::jlimit (0, 255, (int) (238.0f + 17.0f * (1.0f - t)));

        for (int x = 0; x < w; ++x)
        {
            const auto pixel = *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x, y));
            const int alpha = pixel.getAlpha();
            if (alpha == 0)
                continue;

            *reinterpret_cast<juce::PixelARGB*> (glow.getPixelPointer (x, y)) = premultiplied ((int) (0.9f * (float) alpha), 255, 255, 255);
            *reinterpret_cast<juce::PixelARGB*> (shadow.getPixelPointer (x, y)) = premultiplied ((int) (0.8f * (float) alpha), 0x06, 0x08, 0x0C);

            // The accent test needs the straight colour. A stripe pixel on a soft edge with alpha
            // 128 holds a premultiplied red of about 116 and would miss the limit of 140, though
            // its true red is about 232. Accent pixels keep their own colour; the others take the
            // row's grey with their own alpha.
            auto straight = pixel;
            straight.unpremultiply();
            const bool accent = straight.getRed() > 140 && straight.getGreen() < 70;
            *reinterpret_cast<juce::PixelARGB*> (face.getPixelPointer (x, y)) = accent ? pixel : premultiplied (alpha, gr, gg, gb);
        }
    }
    return out;
}

WordmarkImages standardWordmarkImages()
{
    WordmarkImages images;
    // The three are cached under separate keys, so some may be gone while others remain; an
    // incomplete set is derived anew as a whole.
    images.face = juce::ImageCache::getFromHashCode (faceKey);
    images.glow = juce::ImageCache::getFromHashCode (glowKey);
    images.shadow = juce::ImageCache::getFromHashCode (shadowKey);
    if (images.isValid())
        return images;

    images = deriveWordmarkImages (wordmark());
    if (images.isValid())
    {
        juce::ImageCache::addImageToCache (images.face, faceKey);
        juce::ImageCache::addImageToCache (images.glow, glowKey);
        juce::ImageCache::addImageToCache (images.shadow, shadowKey);
    }
    return images;
}

WordmarkImages wordmarkImagesFor (const juce::Image& source)
{
    // Image equality compares the shared pixel data, not the contents, so a separate copy of the
    // wordmark counts as another picture. Other pictures are derived again on each call.
    return source.isValid() && source == wordmark() ? standardWordmarkImages() : deriveWordmarkImages (source);
}

//==============================================================================
namespace
{
    // The last few reductions made, each with the picture it was made from.
    struct Reduction
    {
        // Holding the source keeps its pixel data alive, so a later image cannot take its place in
        // memory and be mistaken for it.
        juce::Image source, reduced;
        int minWidth, minHeight;
    };

    std::vector<Reduction>& reductions()
    {
        static std::vector<Reduction> made;
        return made;
    }

    juce::Image halve (const juce::Image& image);
} // namespace

juce::Image halvedTowards (const juce::Image& image, int minWidth, int minHeight)
{
    // The minimum of 1 also ends the loop below: with 0, an image halved down to nothing would
    // still pass the test.
    minWidth = juce::jmax (1, minWidth);
    minHeight = juce::jmax (1, minHeight);
    if (! image.isValid() || image.getWidth() / 2 < minWidth || image.getHeight() / 2 < minHeight)
        return image;

    // The list of reductions has no lock, so calls have to stay on one thread.
    JUCE_ASSERT_MESSAGE_THREAD
    auto& made = reductions();
    for (const auto& r : made)
        if (r.source == image && r.minWidth == minWidth && r.minHeight == minHeight)
            return r.reduced;

    auto current = image;
    // Stops before either side would fall below its minimum: 1000 x 300 towards 200 x 50 goes to
    // 500 x 150 and 250 x 75, and ends there because 125 is less than 200.
    while (current.getWidth() / 2 >= minWidth && current.getHeight() / 2 >= minHeight)
        current = halve (current);

    constexpr size_t kept = 12;
    // The entry made first is dropped, however recently it was used, since a hit does not move it.
    if (made.size() >= kept)
        made.erase (made.begin());
    made.push_back ({ image, current, minWidth, minHeight });
    return current;
}

namespace
{
juce::Image halve (const juce::Image& image)
{
    const auto source = image.convertedToFormat (juce::Image::ARGB);
    // Integer division drops an odd last column or row: a width of 5 gives 2, and the reads below
    // stay within columns 0 to 3.
    const int w = source.getWidth() / 2, h = source.getHeight() / 2;
    juce::Image half (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (half, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Premultiplied channels average correctly as they stand.
            int sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto p = *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (2 * x + dx, 2 * y + dy));
                    sum[0] += p.getAlpha();
                    sum[1] += p.getRed();
                    sum[2] += p.getGreen();
                    sum[3] += p.getBlue();
                }
            juce::PixelARGB mean;
            // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 7 gives 2, not
            // 1. Rounding the channels alike keeps each colour at or below alpha, as premultiplied
            // pixels require.
            mean.setARGB ((juce::uint8) ((sum[0] + 2) / 4), (juce::uint8) ((sum[1] + 2) / 4), (juce::uint8) ((sum[2] + 2) / 4),
                          (juce::uint8) ((sum[3] + 2) / 4));
            *reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y)) = mean;
        }
    return half;
}
} // namespace
} // namespace TyvUI::FaceplateArt
