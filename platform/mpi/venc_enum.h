#pragma once
// Enumeration members of the encoder's records come from C callers, who may put any
// number there; C++ must not load such a member as the enumeration before it is known
// to hold one of its values.

#include <cstring>
#include <type_traits>

template <class E> long long venc_raw(const E &value)
{
    typename std::underlying_type<E>::type number;
    std::memcpy(&number, &value, sizeof(number));
    return static_cast<long long>(number);
}

// Whether a flag holds RK_FALSE or RK_TRUE.
template <class B> bool venc_flag_ok(const B &flag)
{
    const long long value = venc_raw(flag);
    return value == 0 || value == 1;
}
