/*
 * Carries out the finishing rules on a preset: keyword rows are tested against its name, or its
 * name and tags, and a matching row stores fields, runs an optional further step and fills effect
 * slots. The stores of a list are conditional, and the tests are made before the writing starts.
 * The fill and switchOn helpers treat LFOs, reverb, delay and ratchet in the same spirit, leaving
 * settings the builder already chose.
 */
#include "presets/factory/RuleSteps.h"

namespace ruleSteps
{
bool contains (std::string_view text, std::string_view keyword) noexcept
{
    return text.find (keyword) != std::string_view::npos;
}

namespace
{
// Blank keywords are passed over, since an empty text is found in every name. A list with no real
// keyword matches every preset, which is how a table can end in a catch-all row.
bool holdsAny (const Preset& preset, const Keywords& keywords, bool tagsToo) noexcept
{
    bool anyKeyword = false;
    for (const auto keyword : keywords)
    {
        if (keyword.empty())
            continue;
        if (contains (preset.name, keyword) || (tagsToo && contains (preset.tags, keyword)))
            return true;
        anyKeyword = true;
    }
    return ! anyKeyword;
}
} // namespace

bool nameHasAny (const Preset& preset, const Keywords& keywords) noexcept
{
    return holdsAny (preset, keywords, false);
}

bool nameOrTagsHaveAny (const Preset& preset, const Keywords& keywords) noexcept
{
    return holdsAny (preset, keywords, true);
}

bool isUnsetField (const PresetAttributes::Field& field) noexcept
{
    if (field.real != nullptr)
        return isUnset (*field.real);
    if (field.integer != nullptr)
        return isUnset (*field.integer);
    if (field.flag != nullptr)
        return isUnset (*field.flag);
    return false;
}

namespace
{
bool holds (Preset& preset, const Store& store) noexcept
{
    using W = Store::When;
    if (store.when == W::never || store.field == nullptr)
        return false;
    if (store.when == W::always)
        return true;

    // Without a condition of its own a store tests the field it writes; with one it can depend on
    // another field, as a sub octave does on the sub level.
    const auto condition = (store.condition != nullptr ? store.condition : store.field) (preset);
    // Compared as the preset holds them, so a float of exactly 0.001 counts as 0.001.
    const auto value = (float) condition.number();
    const auto limit = (float) store.limit;
    switch (store.when)
    {
        case W::unset:  return isUnsetField (condition);
        case W::on:     return ! isUnsetField (condition);
        case W::below:  return value < limit;
        case W::atMost: return value <= limit;
        case W::equal:  return value == limit;
        case W::never:
        case W::always: break;
    }
    return false;
}
} // namespace

// Deciding first and writing second keeps one store from changing the test of the next: when the
// sub level is unset, both the level and a sub wave that depends on it are stored.
void apply (Preset& preset, const Store* first, const Store* last)
{
    // Lists are short; a store beyond the first 64 is tested when its turn comes.
    constexpr size_t tested = 64;
    std::array<bool, tested> chosen {};
    for (auto* s = first; s != last && (size_t) (s - first) < tested; ++s)
        chosen[(size_t) (s - first)] = holds (preset, *s);

    for (auto* s = first; s != last; ++s)
    {
        const auto i = (size_t) (s - first);
        if (i < tested ? chosen[i] : holds (preset, *s))
            s->field (preset).setNumber (s->value);
    }
}

void apply (Preset& preset, std::initializer_list<Store> stores)
{
    apply (preset, stores.begin(), stores.end());
}

void storeFx (Preset& preset, const FxStore& fx)
{
    if (fx.slot < 0)
        return;
    const auto& k = fx.knobs;
    setPresetFxSlot (preset, fx.slot, fx.type, k[0], k[1], k[2], k[3], k[4], false);
}

// The further step runs after the stores and so sees their results; the effects come last. The
// returned row tells the caller that something matched, and null means the preset was left
// unchanged.
const KeywordRow* firstMatch (Preset& preset, const KeywordRow* first, const KeywordRow* last, Look look)
{
    for (auto* row = first; row != last; ++row)
    {
        if (! holdsAny (preset, row->keywords, look == Look::nameAndTags))
            continue;

        apply (preset, row->stores.data(), row->stores.data() + row->stores.size());
        if (row->further != nullptr)
            row->further (preset);
        for (const auto& fx : row->fx)
            storeFx (preset, fx);
        return row;
    }
    return nullptr;
}

// Each row is run as a table of one, so later rows see, and may replace, what earlier rows stored.
void eachMatch (Preset& preset, const KeywordRow* first, const KeywordRow* last)
{
    for (auto* row = first; row != last; ++row)
        firstMatch (preset, row, row + 1);
}

void fillLfoRoutes (Preset& preset) noexcept
{
    auto& s = preset.synth;
    if (isUnsetRoute (s.vco1LfoRoute))
        s.vco1LfoRoute = 1;
    if (isUnsetRoute (s.vco2LfoRoute) && s.vco2On)
        s.vco2LfoRoute = 1;
    if (s.vco3On && isUnsetRoute (s.vco3LfoRoute))
        s.vco3LfoRoute = 1;
}

namespace
{
// References to the fields of one LFO, so the same store function serves both. The callers' braces
// fill them by position: swapping two of the same type would still compile and write the wrong
// settings.
struct LfoFields
{
    bool& on;
    int& wave;
    int& target;
    float& speed;
    float& depth;
    float& delay;
    float& fadeTime;
};

// Wave, delay and fade time keep the preset's value when the LfoStore leaves them empty; target,
// speed and depth are replaced each time.
void store (const LfoFields& f, const LfoStore& lfo) noexcept
{
    f.on = true;
    f.wave = lfo.wave.value_or (f.wave);
    f.target = lfo.target;
    f.speed = lfo.speed;
    f.depth = lfo.depth;
    f.delay = lfo.delay.value_or (f.delay);
    f.fadeTime = lfo.fadeTime.value_or (f.fadeTime);
}
} // namespace

void fillLfo1 (Preset& preset, const LfoStore& lfo) noexcept
{
    auto& s = preset.synth;
    if (! s.lfo1On)
        store ({ s.lfo1On, s.lfo1Wave, s.lfo1Target, s.lfo1Speed, s.lfo1Depth, s.lfo1Delay, s.lfo1FadeTime }, lfo);
}

void fillLfo2 (Preset& preset, const LfoStore& lfo) noexcept
{
    auto& s = preset.synth;
    if (! s.lfo2On && s.vco2On)
        store ({ s.lfo2On, s.lfo2Wave, s.lfo2Target, s.lfo2Speed, s.lfo2Depth, s.lfo2Delay, s.lfo2FadeTime }, lfo);
}

void switchOnLfo1 (Preset& preset, const LfoStore& lfo, bool routeVco1) noexcept
{
    auto& s = preset.synth;
    // An LFO the builder switched on keeps its route as well as its settings, because this returns
    // before the routing.
    if (s.lfo1On || ! s.output)
        return;

    store ({ s.lfo1On, s.lfo1Wave, s.lfo1Target, s.lfo1Speed, s.lfo1Depth, s.lfo1Delay, s.lfo1FadeTime }, lfo);
    if (routeVco1)
        s.vco1LfoRoute = 1;
}

void switchOnLfo2 (Preset& preset, const LfoStore& lfo) noexcept
{
    auto& s = preset.synth;
    if (s.lfo2On || ! s.output || ! s.vco2On)
        return;

    store ({ s.lfo2On, s.lfo2Wave, s.lfo2Target, s.lfo2Speed, s.lfo2Depth, s.lfo2Delay, s.lfo2FadeTime }, lfo);
    s.vco2LfoRoute = 2;
    if (s.vco3On)
        s.vco3LfoRoute = 2;
}

void fillReverb (Preset& preset, float size, std::optional<float> damp, float mix) noexcept
{
    // The mix alone decides: a preset that already has a reverb mix keeps its size and damping
    // too.
    if (! isUnset (preset.reverbMix))
        return;
    preset.reverbSize = size;
    preset.reverbDamp = damp.value_or (preset.reverbDamp);
    preset.reverbMix = mix;
}

void fillDelay (Preset& preset, const DelayStore& delay) noexcept
{
    if (! isUnset (preset.delayMix))
        return;
    preset.delayTime = delay.timeMs;
    preset.delayFeedback = delay.feedback;
    preset.delayDamp = delay.damp.value_or (preset.delayDamp);
    preset.delayMix = delay.mix;
    // Ping-pong can be switched on here but is never switched off.
    if (delay.pingPong)
        preset.delayPingPong = true;
}

void fillArpRatchet (Preset& preset, float ratchet) noexcept
{
    if (preset.arpOn && isUnset (preset.arpRatchet))
        preset.arpRatchet = ratchet;
}

// Overwrites without a test, so callers check for an unset mode first.
void setUnison (Preset& preset, int mode, float detune, float spread) noexcept
{
    preset.synth.unisonMode = mode;
    preset.synth.unisonDetune = detune;
    preset.synth.unisonSpread = spread;
}

void append (std::vector<Preset>& presets, Preset&& preset)
{
    presets.push_back (std::move (preset));
}
} // namespace ruleSteps
