#pragma once
// What other parts of the main view library call of the settings: the home page's check for newer
// special-deduction data.
namespace qwt::shell::settings {

void ShowHomePageHint();

}  // namespace qwt::shell::settings
