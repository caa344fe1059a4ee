// Small text functions every program carries.
#pragma once

#include <string>

#include "core/session_state.h"

namespace tw {

Text upper_case_text(const Text& t);      // a-z only; bytes above 127 kept
Text trim_and_squeeze(const Text& t);     // no outer blanks, no double blanks
Text extract_config_value(const Text& line);  // after the first "=", squeezed

// Numbers as text. "as printed": a blank (or "-") and the digits; a number
// written as a numeric item also gets a trailing blank (number_item).
Text number_as_printed(long long n);      // " 12", "-3"
Text number_item(long long n);            // " 12 "
Text plain_number(long long n);           // "12", "-3"
// The numeric value of a text as the board reads it (leading blanks
// skipped, digits up to the first other character; 0 when none).
long long text_value(const Text& t);
double text_real_value(const Text& t);
// "contains" test on the upper-cased item (WAVECFG.DAT's ON/YES/N tests).
bool item_contains(const Text& item, const Text& what);

}  // namespace tw
