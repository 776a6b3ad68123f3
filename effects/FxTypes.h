#pragma once

#include <type_traits>
#include <utility>

// FX rack module types: 0..44, of which 16 is the empty slot.
constexpr int numFxTypes = 45;
constexpr int fxTypeEmpty = 16;

// Display name of a module type; "EMPTY" for a number outside 0..44.
const char* fxTypeName (int type) noexcept;

template <typename Fn, int... Types>
void forFxTypeIn (int type, Fn&& fn, std::integer_sequence<int, Types...>)
{
    ((type == Types ? (fn (std::integral_constant<int, Types> {}), 0) : 0), ...);
}

// Calls fn (std::integral_constant<int, type>) for a run-time module type, so
// that generic code can reach FxModuleOf<type>; an unknown type calls nothing.
template <typename Fn>
void forFxType (int type, Fn&& fn)
{
    forFxTypeIn (type, fn, std::make_integer_sequence<int, numFxTypes>());
}
