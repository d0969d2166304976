#pragma once

#include "platform/core/HResult.h"

// Results of a locale-aware comparison, with the original platform's values.
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// The only flag supported: full-width forms compare equal to their ASCII
// counterparts. Letter case still counts.
inline constexpr unsigned NORM_IGNOREWIDTH = 0x00020000;

// Compares count1 characters of text1 with count2 characters of text2; a
// count of -1 means "up to the terminating zero". Returns 0 for invalid
// arguments (a null text, unsupported flags).
int CompareStringW(LCID locale, unsigned flags, const char16_t* text1, int count1,
                   const char16_t* text2, int count2);
