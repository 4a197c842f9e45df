#pragma once
// While one lives on a thread, IsLogEnabled answers what the logger said when the first began: a
// run over many rows (an import, a list save) whose steps open a trace scope for each row asks the
// factory for the logger once, not once a step. For a run during which the logging setting does
// not change; holds nest, the outermost's answer standing.
namespace qwt {

class LogSettingHold {
public:
    LogSettingHold();
    ~LogSettingHold();
    LogSettingHold(const LogSettingHold&) = delete;
    LogSettingHold& operator=(const LogSettingHold&) = delete;

private:
    bool outer_;  // whether a hold was living when this one began
};

}  // namespace qwt
