#pragma once
// The code lists the staff collection screen shows and offers: document types, countries,
// employment types, sex, payee state and report state, each a code with its name.
#include <string>
#include <utility>
#include <vector>

namespace qwt::payees::views {

using CodeList = std::vector<std::pair<std::string, std::string>>;  // code, name

const CodeList& DocumentTypes();
const CodeList& Countries();
const CodeList& EmploymentTypes();
const CodeList& Sexes();
const CodeList& PayeeStates();
const CodeList& ReportStates();

// The name of a code in a list; the code itself when the list lacks it.
std::string NameOf(const CodeList& list, const std::string& code);

}  // namespace qwt::payees::views
