#pragma once
// The payment views' tests: the withholding views' fixture with paycore loaded, the JSON channel
// started (the shell does it in the program), the stand-in reset and the payment tables emptied,
// and web addresses handed to the desktop recorded instead of opened.
#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

#include "kernel/intf/declareinfo.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::pay::views::test {

class WebOpenRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

class PayViewsTest : public wagetax::views::test::ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The system's current income month.
    static std::string Month();
    // A declared withholding record of the current month, left to pay tax (the stand-in keeps
    // the amount under its serial number).
    ComPtr<IQWT_DeclareInfo> DeclareMonth(const std::string& sbxh, const char* tax);
    // The stored withholding record of the current month, read afresh.
    ComPtr<IQWT_DeclareInfo> StoredMonth();
    void exec(const std::string& sql) const;
    static WebOpenRecorder& webOpens();
    // A user setting of the current user.
    static void SetUserValue(const std::string& section, const std::string& key, const std::string& value);
    static std::string UserValue(const std::string& section, const std::string& key);

    static constexpr const char* kPayMonth = "202510";

private:
    std::string savedMonth_;
};

#define QWT_REQUIRE_PAYVIEWS() QWT_REQUIRE_VIEWSENV()

}  // namespace qwt::pay::views::test
