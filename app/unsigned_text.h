// Reading and writing the Options dialog's number field.
#ifndef SPLICER_APP_UNSIGNED_TEXT_H
#define SPLICER_APP_UNSIGNED_TEXT_H

#include <cstdint>
#include <string>

// The message shown when the field does not hold such a number.
extern const char kNotAnUnsignedMessage[];

// Reads text as an unsigned decimal integer of 32 bits: digits only, blanks
// (spaces, tabs) allowed before and after. Signs, other characters, an empty
// text and values above 4294967295 are refused. True with the value in
// *value; false leaves *value unchanged.
bool ParseUnsignedText(const std::string& text, std::uint32_t* value);

// value in decimal, as the field shows it.
std::string UnsignedText(std::uint32_t value);

#endif  // SPLICER_APP_UNSIGNED_TEXT_H
