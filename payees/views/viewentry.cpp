/*
 * Refuses a null or different function code with -1 and otherwise opens the collection screen.
 */
#include "payees/views/viewentry.h"

#include <string_view>

#include "payees/views/payeeview.h"

std::intptr_t InternalViewCenter(std::intptr_t, const char* funcCode, const char*) {
    if (!funcCode || std::string_view(funcCode) != "02-01-00-00") return -1;
    return qwt::payees::views::ShowPayeeCollectView();
}
