#pragma once
// Internal to the camera engine stand-in: checking enum fields that callers fill.

#include <cstring>

// The integer that an enum field holds, read as its bytes: a caller may store any
// integer there, and loading one outside the enum's values as the enum itself
// would be undefined.
template <typename E> int aiq_enum_raw(const E &value)
{
    static_assert(sizeof(E) == sizeof(int), "C enums are int-sized");
    int raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

// Whether an enum field holds one of the values min..max.
template <typename E> bool aiq_enum_within(const E &value, E min, E max)
{
    int raw = aiq_enum_raw(value);
    return raw >= static_cast<int>(min) && raw <= static_cast<int>(max);
}
