#pragma once
// The local page that posts the third-party payment's parameters to the payment service: the
// text is the fixed page with the four values put into its script. Every value is escaped for a
// JavaScript string inside an HTML script element (quotes, backslashes, "<", line breaks and
// every character outside plain ASCII become \uXXXX), so no value can end the string, the
// script or the page; values of plain characters stand exactly as they came.
#include <string>

namespace qwt::pay::widgets {

struct PayPageParams {
    std::string url, dataId, appId, sign;
};

// The value as it stands inside a single-quoted JavaScript string of a script element.
std::string JsStringText(const std::string& value);
// The page's whole text (ASCII only, whatever the values hold).
std::string BuildPayTaxHtml(const PayPageParams& p);

// Writes "payTax.html" into folder anew (an existing one is removed first), 0600; the path, or
// empty with reason set when the address is no web address (http or https with a host) or the
// file cannot be written.
std::string WritePayTaxHtml(const std::string& folder, const PayPageParams& p, std::string& reason);

}  // namespace qwt::pay::widgets
