#pragma once

// FX rack module types: 0..44, of which 16 is the empty slot.
constexpr int numFxTypes = 45;
constexpr int fxTypeEmpty = 16;

// Display name of a module type; "EMPTY" for a number outside 0..44.
const char* fxTypeName (int type) noexcept;
