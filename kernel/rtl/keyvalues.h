#pragma once
// "K=V;" texts: the parameter strings between the host and its libraries, the shell's start
// parameters, the database component's connection strings. One reading serves them all:
//   - pieces are separated by ";"; empty pieces (";;", a trailing ";") are skipped;
//   - a pair's key is the text before the piece's first "=", blanks around it trimmed; its value
//     is everything after that "=" up to the next ";", as written (not trimmed, not unescaped);
//   - a piece without "=" is a bare key: a look-up never finds it (it has no value) and an edit
//     keeps it as it stands;
//   - keys compare without regard to ASCII case; values keep theirs;
//   - of repeated keys the first pair answers, unless KeyValueRules::skipEmptyValues asks for the
//     first one with a value (the shell's strings, where "K=" means "not set").
// Escapes inside values belong to the caller (kernel/rtl/shellparams.h has the shell's).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qwt {

struct KeyValuePiece {
    std::string_view text;        // the whole piece, between separators
    std::string key;              // trimmed; the whole piece, trimmed, for a bare key
    std::string_view value;       // empty for a bare key
    std::size_t offset = 0;       // of text in the string split
    std::size_t valueOffset = 0;  // of value in the string split
    bool hasEquals = false;       // false for a bare key
};

struct KeyValueRules {
    bool skipEmptyValues = false;  // a look-up passes over pairs whose value is empty
};

// The non-empty pieces, in order. The views point into text.
std::vector<KeyValuePiece> SplitKeyValues(std::string_view text);

// The pair a look-up of key answers with, or null; the pointer is into pieces.
const KeyValuePiece* FindKeyValue(const std::vector<KeyValuePiece>& pieces, std::string_view key,
                                  KeyValueRules rules = {});

// The value of key; the empty text when there is none (found, when given, tells which).
std::string KeyValueOf(std::string_view text, std::string_view key, bool* found = nullptr, KeyValueRules rules = {});

// The text with the value of key's pair replaced where it stands, or with "key=value;" appended
// (after a ";" when the text does not end with one) when there is no such pair.
std::string WithKeyValue(std::string_view text, std::string_view key, std::string_view value);

// The text without any pair of key, each taken out with the ";" that closes it; bare keys and
// everything else stay as written.
std::string WithoutKeyValue(std::string_view text, std::string_view key);

}  // namespace qwt
