#pragma once
// What the repairs' tests run on: a fresh database of the real component with the settings table,
// the staff register's tables and the tables the repairs read, the real per-user settings service
// on it, and a UI service that records its boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/uiservice.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "shell/repairs/repairframe.h"

namespace qwt::shell::repairs::test {

class RepairsOwner : public ComObject<IGlobalVars>, public qwt::test::GlobalVarsStub {
public:
    void GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) override { out = db; }
    ComPtr<IDBMechanism> db;
};

// Records information boxes; hands out no progress view.
class RecordingUi : public ComObject<IUIService> {
public:
    std::vector<std::string> infos;

    void ShowInfo(const std::string& text, std::int32_t) override { infos.push_back(text); }
    void ShowWarning(const std::string& text) override { infos.push_back(text); }
    void ShowError(const std::string& text, std::int32_t) override { infos.push_back(text); }
    bool Confirm(const std::string&, std::int32_t) override { return true; }
    std::int32_t AskYesNo(const std::string&) override { return 1; }
    std::int32_t MessageDlg(const std::string&, const std::string&, const std::string&) override { return 1; }
    bool ConfirmWithCheck(const std::string&, const std::string&, const std::string&, bool&) override { return true; }
    bool ShowNoticeOnce(const std::string&, const std::string&) override { return false; }
    void ShowLongNotice(const std::string&, const std::string&, const std::string&) override {}
    std::int32_t ShowResultText(const std::string&, const std::string&, const std::string&) override { return 1; }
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
};

class RepairsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const std::string& sql);
    std::string scalar(const std::string& sql);
    // The rows of a query as "a|b|c" texts.
    std::vector<std::string> rows(const std::string& sql);
    // The stored value of a done flag of KJYWRID -1 ("<none>" without a row).
    std::string flag(const std::string& name);
    // Every row of the listed tables, to show that a run changed nothing.
    std::string snapshot(const std::vector<std::string>& tables);

    ComPtr<RepairsOwner> owner;
    ComPtr<RecordingUi> ui;
    RepairContext ctx;
    std::vector<AgentKey> agents;  // what validCompanies answers
    bool noAgentList = false;      // validCompanies answers nothing
    std::string dir;               // the test's folder, with "/"
};

}  // namespace qwt::shell::repairs::test
