#pragma once

#include "effects/FxTypes.h"

#include <type_traits>
#include <utility>

namespace tyvtest
{
template <typename Fn, int... Types>
void forFxTypeIn (int type, Fn&& fn, std::integer_sequence<int, Types...>)
{
    ((type == Types ? (fn (std::integral_constant<int, Types> {}), 0) : 0), ...);
}

// Calls fn (std::integral_constant<int, type>) for a run-time FX module type,
// so that a test can reach FxModuleOf<type> for every type there is.
// Unknown types call nothing.
template <typename Fn>
void forFxType (int type, Fn&& fn)
{
    forFxTypeIn (type, fn, std::make_integer_sequence<int, numFxTypes>());
}
} // namespace tyvtest
