#pragma once

#include "presets/Preset.h"

#include <climits>
#include <cstddef>
#include <string>

// The preset element's attributes as one table, in the order the writer puts
// them and the reader takes them. Each row names a key, the preset field it
// carries (the field's type gives its text form), what the reader keeps when
// the attribute is missing or unreadable, and any bounds the reader holds it to.
namespace PresetAttributes
{
// A located field of a preset: exactly one pointer is set.
struct Field
{
    std::string* text = nullptr;
    int* integer = nullptr;
    bool* flag = nullptr;
    float* real = nullptr;

    Field (std::string& f) noexcept : text (&f) {}
    Field (int& f) noexcept : integer (&f) {}
    Field (bool& f) noexcept : flag (&f) {}
    Field (float& f) noexcept : real (&f) {}

    // A number field's value (a flag reads 0 or 1); 0 for text.
    double number() const noexcept;
    // Stores a number already checked to fit the field (a flag takes non-zero as true).
    void setNumber (double value) const noexcept;
};

using Locate = Field (*) (Preset&) noexcept;

// What a missing or unreadable attribute leaves in its field.
struct Absent
{
    enum class Rule
    {
        keep,              // the value the field held before the read
        value,             // a fixed number (or text, for text fields)
        copyOf,            // another field's value at that moment of the read
        seqOnFromCategory, // on when the category read before it is exactly "SEQ"
        nameFromN          // the text of "n", else "Untitled"
    };

    Rule rule = Rule::keep;
    double number = 0.0;
    const char* text = "";
    Locate source = nullptr;
};

constexpr Absent keep() { return {}; }
constexpr Absent absentValue (double v) { return { Absent::Rule::value, v, "", nullptr }; }
constexpr Absent absentText (const char* t) { return { Absent::Rule::value, 0.0, t, nullptr }; }
constexpr Absent absentCopyOf (Locate source) { return { Absent::Rule::copyOf, 0.0, "", source }; }

// How a number read from the text is held to a range.
struct Bounds
{
    enum class Mode
    {
        none,   // any value the field's type holds
        clamp,  // limited to lo..hi
        reject  // outside lo..hi counts as unreadable
    };

    Mode mode = Mode::none;
    double lo = 0.0, hi = 0.0;
};

constexpr Bounds clampTo (double lo, double hi) { return { Bounds::Mode::clamp, lo, hi }; }
constexpr Bounds onlyWithin (double lo, double hi) { return { Bounds::Mode::reject, lo, hi }; }

struct Row
{
    const char* key;
    Locate field;
    Absent absent = keep();
    Bounds bounds = {};
    bool resolveInheritedAfter = false; // the synth record's markers are resolved once this row is read
};

// The rows in element order: the 239 attributes of the original element, then
// the fields it left out, so an element without them reads as before.
const Row* begin() noexcept;
const Row* end() noexcept;
std::size_t size() noexcept;

// How many rows the original element had; those after it are the additions.
constexpr std::size_t numOriginalAttributes = 239;
} // namespace PresetAttributes
