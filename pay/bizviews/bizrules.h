#pragma once
// The rules of the business-income payment views that need no widget: the payment states a state
// choice asks for, the once-per-agent agreement download, the UnionPay reminder's month, and the
// folders and names of exported QR pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace qwt::pay::biz {

// The payment states a load asks for: the four open states 0, 2, 5, 6 while the state choice is at
// its prompt (index below 1), else the chosen entry's number (-1 when it is no number).
std::vector<std::int32_t> StatesOfChoice(int index, const std::string& related);

// The per-user setting that marks the agreement download as done for an agent (section "SCJY").
inline constexpr const char* kScjySection = "SCJY";
std::string DownloadXYKey(std::int32_t kjywrid);
// The UnionPay reminder's setting: section "ShowFrmYLJKHint", key the withholding month.
inline constexpr const char* kYLHintSection = "ShowFrmYLJKHint";

// The sub-folder of exported QR pictures of prepayment (BBLB 1) or annual items, for a day "yyyymmdd".
std::string QRFolderName(std::int32_t bblb, const std::string& day);
// "<SKSSQZ>_<XM>_<ZZHM>_二维码缴税.png", each part made safe as a file-name component.
std::string QRFileName(const std::string& skssqz, const std::string& xm, const std::string& zzhm);

// "yyyy-MM-dd hh:nn:ss" of an expiry text; empty when it is empty or no date-time.
std::string ExpiryText(const std::string& sxsj);

}  // namespace qwt::pay::biz
