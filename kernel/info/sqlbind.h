#pragma once
// The one way values reach the "?" placeholders of a statement: a list of values bound to
// parameters 1..n, and the open and run helpers that report the database's own reason. A caller
// turns its own types into these values itself (money, for one, as its tables store it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kernel/intf/db.h"

namespace qwt {

// NULL, an integer, a real or a text.
using BoundValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using BoundValues = std::vector<BoundValue>;

// Clears the target's parameters and binds values to 1..n; gives n + 1, the next free index.
int BindValues(IDBParams* target, const BoundValues& values);

// Opens the query on sql with values bound; false with the database's reason in error (or the
// missing query named).
bool OpenQuery(IDBQuery* query, const std::string& sql, const BoundValues& values, std::string& error);

// Runs sql on the command with values bound; false with the database's reason in error (or the
// missing command named). A failed statement changes nothing.
bool ExecCommand(IDBCommand* command, const std::string& sql, const BoundValues& values, std::string& error);

// The same for a caller whose values are of its own types and that binds them itself: `bind`
// clears the statement's parameters and binds 1..n, as BindValues does (a hot loop need not copy
// every value into BoundValues first).
using BindParams = std::function<void(IDBParams*)>;
bool OpenQueryWith(IDBQuery* query, const std::string& sql, const BindParams& bind, std::string& error);
bool ExecCommandWith(IDBCommand* command, const std::string& sql, const BindParams& bind, std::string& error);

// A field of the current row by its place in the statement: as text (empty for none), or as an
// integer (0 for none).
std::string FieldText(IDBRecord* record, int index);
std::int32_t FieldInteger(IDBRecord* record, int index);

// "%text%" for "LIKE ? ESCAPE '\\'": the text's own "%", "_" and "\\" taken literally.
std::string LikeContainsPattern(const std::string& text);

}  // namespace qwt
