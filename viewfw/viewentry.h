#pragma once
// The entry a family's view library opens its views through: the host's function code (compared
// as whole, case-sensitive text) and its key-value parameter text. The answer is the new view's
// window handle, or -1 for a code the table does not hold and for a view that could not be made.
// The views are made owned by nobody and not shown: the host shows and embeds them. A family
// brings its table of codes and makers; opening, tracing and telling a failure are done here.
#include <QWidget>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qwt::viewfw {

// Makes a view; callerHandle is the window the view tells of its changes (0: none). None when the
// view could not be made (the maker logged why).
using ViewMaker = QWidget* (*)(std::intptr_t callerHandle);
// An opener that reads the host's parameter text itself (and checks it before making its view).
using ParamsOpener = std::intptr_t (*)(const std::string& params);

// What an opener hands to its view.
enum class HandOver {
    Nothing,       // the view is made with caller handle 0
    CallerHandle,  // the "Handle" of the parameter text
    Params,        // the opener reads the parameter text itself (ParamsOpener)
};

struct ViewRow {
    std::string_view code;
    const char* enterTrace;
    const char* leaveTrace;
    const char* errorPrefix;  // the log's tag of a failure, e.g. "[ShowLGHList]:"
    HandOver handOver;
    ViewMaker make;     // nullptr while the view is not part of the library
    ParamsOpener open;  // for HandOver::Params
};

// The first row of the table whose code is funcCode opens its view; -1 when none is.
std::intptr_t OpenViewByCode(std::span<const ViewRow> table, const char* funcCode, const char* params);

// Whether the table holds a row of the code (compared as OpenViewByCode compares).
bool TableHasCode(std::span<const ViewRow> table, std::string_view code);

// The caller's window handle the parameter text names by "Handle"; 0 when missing, not a number,
// or when the key-value service is missing (told).
std::intptr_t CallerHandleOf(const std::string& params);

}  // namespace qwt::viewfw
