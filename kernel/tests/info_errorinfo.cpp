/*
 * Checks the error object by writing a code and message through one call and reading them back
 * through another. The stored pair and the text shown to a user are separate: a message is shown
 * only when it is not empty and its code is below 1000000, otherwise a fixed text carrying the
 * code is shown. Reading the stored message gives the original in both cases.
 */
#include <gtest/gtest.h>

#include "kernel/info/errorinfo.h"

namespace qwt {
namespace {

std::string fixedText(std::int32_t code) {
    return "系统处理失败，请联系主管税务机关。错误代码[" + std::to_string(code) + "]";
}

std::string errorText(IErrorInfo* e) {
    std::string out;
    e->GetErrorText(out);
    return out;
}

TEST(ErrorInfo, TextShowsOwnMessageOnlyBelowOneMillion) {
    struct Case {
        std::int32_t code;
        const char* msg;
        std::string expected;
    };
    const Case cases[] = {
        {999999, "保存失败", "保存失败"},
        {1000000, "保存失败", fixedText(1000000)},
        {1000001, "[TPageInfo.Init]boom", fixedText(1000001)},
        {5, "", fixedText(5)},
        {0, "", fixedText(0)},
        {-2, "负数代码", "负数代码"},
    };
    // One object serves all the cases, so each SetError must overwrite both the code and the
    // message of the case before.
    auto e = makeCom<TErrorInfo>();
    for (const auto& c : cases) {
        e->SetError(c.code, c.msg);
        EXPECT_EQ(errorText(e.get()), c.expected) << c.code << " " << c.msg;
        // The stored message is never replaced by the text shown.
        std::string stored;
        e->GetErrorMsg(stored);
        EXPECT_EQ(stored, c.msg);
    }
}

TEST(ErrorInfo, CreationResetAndAssign) {
    auto e = makeCom<TErrorInfo>();
    EXPECT_EQ(e->GetErrorCode(), 0);
    e->SetError(42, "x");
    e->Reset();
    // Reset leaves code 1, while a new object starts with 0.
    EXPECT_EQ(e->GetErrorCode(), 1);
    std::string msg = "not cleared";
    e->GetErrorMsg(msg);
    EXPECT_EQ(msg, "");

    auto src = makeCom<TErrorInfo>();
    src->SetErrorCode(2000002);
    src->SetErrorMsg("内部原因");
    e->Assign(src.get());
    EXPECT_EQ(e->GetErrorCode(), 2000002);
    e->GetErrorMsg(msg);
    EXPECT_EQ(msg, "内部原因");
    e->Assign(nullptr);  // ignored
    EXPECT_EQ(e->GetErrorCode(), 2000002);
}

TEST(ErrorInfo, SetErrorFmtFormatsAndSurvivesBadArguments) {
    auto e = makeCom<TErrorInfo>();
    e->SetErrorFmt(7, "第%d行[%s]", {3, "姓名"});
    std::string msg;
    e->GetErrorMsg(msg);
    EXPECT_EQ(msg, "第3行[姓名]");
    EXPECT_EQ(e->GetErrorCode(), 7);
    // A missing argument keeps the pattern rather than losing the failure.
    e->SetErrorFmt(8, "第%d行[%s]", {3});
    e->GetErrorMsg(msg);
    EXPECT_EQ(msg, "第%d行[%s]");
    EXPECT_EQ(e->GetErrorCode(), 8);
}

TEST(ErrorInfo, ExportBodyHandsOverOneReference) {
    IErrorInfo* raw = nullptr;
    NewErrorInfoImpl(&raw);
    ASSERT_NE(raw, nullptr);
    // adoptRef takes over the reference already counted for raw without adding one, so the count
    // below is 1.
    ComPtr<IErrorInfo> e(adoptRef, raw);
    EXPECT_EQ(e->GetObject()->GetRefCount(), 1);
    EXPECT_EQ(e->GetErrorCode(), 0);
    NewErrorInfoImpl(nullptr);  // no crash
}

TEST(ErrorInfo, FieldsArePublishedByName) {
    auto e = makeCom<TErrorInfo>();
    e->SetError(12, "abc");
    std::string v;
    // The number comes back as decimal text, 12 as "12".
    e->GetPropValueByName("Code", v);
    EXPECT_EQ(v, "12");
    e->SetPropValueByName("Msg", "def");
    e->GetErrorMsg(v);
    EXPECT_EQ(v, "def");
}

}  // namespace
}  // namespace qwt
