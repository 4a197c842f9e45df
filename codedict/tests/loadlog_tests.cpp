// What a dictionary load writes to the host's log: the information line with caption and type
// id, the trace of the load, and the error line of a document type without a registration type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <functional>
#include <map>

#include "codedict/factories.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts.h"
#include "kernel/rendezvous.h"

namespace qwt {
namespace {

using test::DictEnv;

// The text the log files gained since construction; information entries are switched on meanwhile.
class LogTail {
public:
    // The old switch state is read before logging is turned on, so that the destructor can put it
    // back. The file sizes taken here mark where the new text starts; a folder that cannot be
    // listed leaves the map empty instead of throwing.
    LogTail() : debugger_(GetDebugger()) {
        wasEnabled_ = debugger_->IsEnabled();
        debugger_->SetEnabled(true);
        debugger_->GetLogFolder(folder_);
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec))
            sizes_[e.path().string()] = std::filesystem::file_size(e.path(), ec);
    }
    ~LogTail() { debugger_->SetEnabled(wasEnabled_); }
    // A copy would restore the switch a second time, and possibly while the original still needs
    // it on.
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    // Reads each file from its remembered size to the end; a file created since construction has
    // no entry and is read whole. Files are joined in directory order, which is unspecified, so
    // comparing positions in the result is meaningful only within one file.
    std::string added() const {
        std::string out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            auto it = sizes_.find(e.path().string());
            if (it != sizes_.end()) in.seekg(static_cast<std::streamoff>(it->second));
            out.append(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }

private:
    ComPtr<IDebugger> debugger_;
    bool wasEnabled_ = false;
    std::string folder_;
    std::map<std::string, std::uintmax_t> sizes_;
};

TEST(DictLoadLog, EveryLoadLogsCaptionAndTypeIdWithinItsTrace) {
    ASSERT_TRUE(DictEnv::get().hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
    DictEnv::get().clearRules();
    DictEnv::get().setAgent(7, "K0007");
    // An empty JSON object is enough for this load to succeed. The other dictionaries get no row
    // at all and must still return 0.
    DictEnv::get().addRule("sdxxGz", 7, "{}", "2024-01-01");
    struct Case {
        std::function<ComPtr<ICodeDict>()> make;
        const char* line;
        const char* trace;
    } cases[] = {
        {[] { return ComPtr<ICodeDict>(NewSDXMCodeDict()); }, "更新编码字典[所得项目] 类型ID[sdxxGz]",
         "TSDXMCodeDict.PraseGzxx_NZ"},
        {[] { return ComPtr<ICodeDict>(NewZZLXCodeDict()); }, "更新编码字典[证件类型对照表] 类型ID[zzlxGz]",
         "TZZLXCodeDict.PraseGzxx"},
        {[] { return ComPtr<ICodeDict>(NewSKZLCodeDict()); }, "更新编码字典[税款种类代码] 类型ID[SKZLDM]",
         "TSKZLCodeDict.DoUpdateDict"},
        {[] { return ComPtr<ICodeDict>(NewKCBLCodeDict()); }, "更新编码字典[] 类型ID[]", "TKCBLCodeDict.DoUpdateDict"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh tail for each case keeps the entries of earlier loads out of the search, and it
        // starts before the dictionary is made so that nothing it logs is missed.
        LogTail tail;
        auto dict = c.make();
        ASSERT_EQ(dict->UpdateDict(0), 0);
        const std::string added = tail.added();
        const auto enter = added.find(std::string("Enter ") + c.trace);
        const auto line = added.find(c.line);
        const auto leave = added.find(std::string("Leave ") + c.trace);
        // These checks must precede the comparisons: npos is the largest value, so a missing line
        // would otherwise pass as coming after "Enter".
        ASSERT_NE(enter, std::string::npos) << added;
        ASSERT_NE(line, std::string::npos) << added;
        ASSERT_NE(leave, std::string::npos) << added;
        EXPECT_LT(enter, line);
        EXPECT_LT(line, leave);
    }
}

TEST(DictLoadLog, DocumentTypeWithoutRegistrationTypeIsLoggedAsAnError) {
    DictEnv::get();  // the host with its logger
    auto dict = NewZZLXCodeDict();
    ASSERT_EQ(dict->UpdateDict(0), 0);
    // Taken after the load, so only what the lookup itself writes is searched.
    LogTail tail;
    std::string out = "x";
    dict->GetZRRDJZCLXByCode("240", out);
    EXPECT_EQ(out, "");
    EXPECT_NE(tail.added().find("[TZZLXCodeDict.GetZRRDJZCLXByCode]获取不到登记注册类型ACode：240"), std::string::npos);
}

}  // namespace
}  // namespace qwt
