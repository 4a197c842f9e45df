#pragma once
// The fixture of the platform pension records' tests: the pension schedule's fixture (payees in
// the loaded list, empty income and schedule tables, the category manager's doubles) with the
// platform table emptied, a wage manager double that stores the records' pension amounts in the
// wage table, and a fresh platform manager.
#include <gtest/gtest.h>

#include <string>

#include "kernel/intf/schedzbxyl.h"
#include "kernel/intf/uiservice.h"
#include "wagetax/core/records/taxitem_gzxj.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"
#include "wagetax/core/tests/schedules/syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

// The wage manager double: loads the records it was given and saves their pension amounts into
// the wage table, in the caller's transaction; it can be told to fail.
class ZbxPensionWageManager : public FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    bool failSave = false;
    int saves = 0;
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView*) override;
};

// The process's "Default" UI service while these tests run: records the result windows and the
// information boxes.
class ZbxUi : public ComObject<IUIService> {
public:
    static ZbxUi& get();
    std::vector<std::string> results, infos;

    void ShowInfo(const std::string& text, std::int32_t) override { infos.push_back(text); }
    void ShowWarning(const std::string& text) override { infos.push_back(text); }
    void ShowError(const std::string& text, std::int32_t) override { infos.push_back(text); }
    bool Confirm(const std::string&, std::int32_t) override { return true; }
    std::int32_t AskYesNo(const std::string&) override { return 1; }
    std::int32_t MessageDlg(const std::string&, const std::string&, const std::string&) override { return 1; }
    bool ConfirmWithCheck(const std::string&, const std::string&, const std::string&, bool&) override { return true; }
    bool ShowNoticeOnce(const std::string&, const std::string&) override { return false; }
    void ShowLongNotice(const std::string&, const std::string&, const std::string&) override {}
    std::int32_t ShowResultText(const std::string& text, const std::string& buttons, const std::string& title) override {
        results.push_back(title + "|" + buttons + "|" + text);
        return 1;
    }
    bool OpenFileDialog(std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    bool SaveFileDialog(std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    bool SelectDirectory(std::string&, const std::string&) override { return false; }
    void GetTextFileViewer(ComPtr<ITextFileViewer>& out) override { out = nullptr; }
    void GetBusyHint(ComPtr<IBusyHint>& out) override { out = nullptr; }
    void GetProgressView(ComPtr<IProgressView>& out) override { out = nullptr; }
    void GetBackgroundProgressView(ComPtr<IProgressView>& out) override { out = nullptr; }
};

class ZbxSyylbxTest : public SyylbxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A wage record of the payee in memory, with its row in the wage table (no pension amount).
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> wage(INsrItem* payee, const char* sre, bool stored = true);
    // A platform record of the payee.
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> record(INsrItem* payee, const char* bqkcje, const std::string& account = "ZH001",
                                           const std::string& code = "A1B2");
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> records(std::initializer_list<IQWT_YKYJ_ZBXSYYLBXItem*> list);
    ComPtr<IQWT_YKYJ_TaxItems> taxItems(std::initializer_list<IQWT_YKYJ_TaxItem*> list);
    // A stored platform row of the agent and month.
    void platformRow(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                     const std::string& account, std::int32_t agent = TestEnv::AgentId);
    std::pair<std::int32_t, std::string> zbxError();

    ComPtr<ZbxPensionWageManager> wages_;
    ComPtr<TQWT_YKYJ_ZBXSYYLBXManager> zbx_;
};

}  // namespace qwt::wagetax::test
