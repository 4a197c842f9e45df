/*
 * Builds new doubles and a real agent record before each test and joins them into the services a
 * page receives. The callbacks work on the fixture's own map and lists, so a test can seed a
 * setting before it builds a page and afterwards read what the page stored or logged. They capture
 * the fixture itself, so no page may use them after the test ends.
 */
#include "shell/settings/tests/settings_fixture.h"

#include <QApplication>

#include "kernel/globalvars/agent.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::shell::settings::test {

void SettingsTest::SetUp() {
    // QApplication keeps references to argc and argv for its whole life, so they have to be
    // static.
    static int argc = 1;
    static char arg0[] = "shell_settings_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);  // lives for the process
    qwt::test::TestHost::start();               // the list factory of the agent records
    dir = qwt::test::MakeTempFolder("qwt_settings") + "/";
    ui = makeCom<host::TScriptedUIService>();
    owner = makeCom<AgentOwner>();
    agent = NewKjywrInfoObject(*owner);
    agent->SetKJYWRBM("91110000TEST");
    // The starting mode and time that failure tests expect to find again; a successful update by
    // the company double sets 45000.5 instead.
    agent->SetSBMS(1);
    agent->SetGXSJ(TDateTime{44000.25});
    operators = makeCom<OperatorDouble>();
    menus = makeCom<MenuDouble>();
    companies = makeCom<CompanyDouble>();
}

void SettingsTest::TearDown() {
    // Handles events a test left queued while the doubles still exist.
    QApplication::processEvents();
}

SettingsServices SettingsTest::services() {
    SettingsServices s;
    s.ui = ui;
    s.agent = agent;
    s.companies = companies;
    s.operators = operators;
    s.menus = menus;
    s.subAppCode = "M9";
    s.subAppPath = dir;
    s.newAgent = [this] { return NewKjywrInfoObject(*owner); };
    s.readValue = [this](const std::string& section, const std::string& key, const std::string& def) {
        // A missing key gives the default, but a stored empty string is returned as it is.
        auto it = values.find(section + "/" + key);
        return it == values.end() ? def : it->second;
    };
    s.writeValue = [this](const std::string& section, const std::string& key, const std::string& value) {
        values[section + "/" + key] = value;
    };
    s.writeLog = [this](const std::string& text) { logs.push_back(text); };
    s.payType = [this] { return payType; };
    s.exemptionsAvailable = [] { return true; };
    s.departmentNumberValid = DepartmentNumberValid;
    s.desktopFolder = [] { return std::string("/home/user/Desktop"); };
    s.syncPortalUser = [this](const std::string&, const std::string& mobile, const std::string& options,
                              const std::string& address, const std::string& user, const std::string& name) {
        syncs.push_back(mobile + "|" + options + "|" + address + "|" + user + "|" + name);
    };
    // Kept in the same map as the other settings, so tests can check it there. With nothing
    // stored, the lookup yields an empty type.
    s.securityType = [this](const std::string&) { return values["91110000TEST/cryptType"]; };
    s.setSecurityType = [this](const std::string&, const std::string& type) {
        values["91110000TEST/cryptType"] = type;
    };
    return s;
}

}  // namespace qwt::shell::settings::test
