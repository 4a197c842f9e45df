#pragma once
// Service-code aliases of the JSON channel and the hot-track statistics upload that the JSON
// and cloud managers share.
//
// Callers name requests by the newer service codes ("ND002") or by the older action codes
// ("J135"); the JSON channel's per-action settings are kept under the older codes, so the JSON
// manager translates before it fills a request head. The cloud channel keeps its settings under
// the newer codes and translates nothing.
#include <string>
#include <string_view>
#include <vector>

namespace qwt {

struct INetManager;

// Empties the list and fills it with the fixed pairs as "newer=older" texts, in table order.
void InitActionAlias(std::vector<std::string>& aliases);

// The older code for a newer one (names compare without case); the code itself when the table
// has no such name.
std::string LookupActionAlias(const std::vector<std::string>& aliases, std::string_view code);

// Posts one statistics text through the manager as the action `actionCode`: the text is the
// request body and also the "rzxxDynr" custom header. True when the server accepted it; every
// failure is written to the error log under "[<className>.SendHotTrackData]" and never raised.
bool SendHotTrackThrough(INetManager* manager, const std::string& actionCode, const std::string& text,
                         const std::string& className);

}  // namespace qwt
