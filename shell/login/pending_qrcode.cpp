// Placeholders until the QR login lands; removed by it.
#include "shell/login/loginparts.h"

namespace qwt::shell::login {
TQRCodePage* NewQRCodePage(ILoginWindowHost*, QWidget*) { return nullptr; }
void EnterQRCodeLogin(TQRCodePage*) {}
void LeaveQRCodeLogin(TQRCodePage*) {}
// Has no return value, so the exception is what tells the caller that nothing was written.
void WriteQRBitmap(const std::string&, const std::string&, int, std::uint32_t, std::uint32_t, bool, int, bool, bool,
                   int) {
    throw SilentAbort();
}
// Empties fileName too, so an earlier name can't pass for a new code.
bool GenerateQRCode(std::string& fileName) {
    fileName.clear();
    return false;
}
void ShowDownloadAppView(QWidget*) {}
void ShowSBMMResetChoice(QWidget*) {}
}  // namespace qwt::shell::login
