// Education phases and degrees, continuing-education types and the two qualification lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codedict/factories_edu.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

// The line break after the last entry yields no extra element, so the number of elements equals
// the number of rows.
std::vector<std::string> linesOf(const std::string& crlfText) { return split(crlfText, "\r\n", true); }

using test::textOf;

TEST(EduPhaseDict, PhasesAndDegreesAreSeparateLists) {
    auto d = NewEduPhaseCodeDict();
    // This code is set by the load and is empty until then, like the lists.
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetPreschoolCode), "");  // before a load
    EXPECT_EQ(d->IndexOfPhaseCode("10"), -1);
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->UpdateDict(0), 0);  // a reload rebuilds the same rows

    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetPreschoolCode), "10");
    // Rows keep the order of loading and are not sorted, which gives the degree indexes used
    // below: "30" is 0 and "91" is 4.
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetDegreeCodeList), "30\r\n20\r\n14\r\n11\r\n91\r\n");
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetDegreeNameList),
              "大学专科\r\n大学本科\r\n硕士研究生\r\n博士研究生\r\n其他\r\n");
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetPhaseCodeList), "10\r\n20\r\n30\r\n40\r\n");
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetPhaseNameList),
              "学前教育阶段\r\n义务教育\r\n高中阶段教育\r\n高等教育\r\n");

    // Codes 20 and 30 occur in both lists with different meanings. "30" is row 2 of the phases and
    // row 0 of the degrees, so mixing up the lists would return the wrong name. "10" is a phase
    // only, "91" a degree only and "99" neither.
    struct Case {
        const char* code;
        const char* phase;
        const char* degree;
        int phaseIndex;
        int degreeIndex;
    } cases[] = {
        {"30", "高中阶段教育", "大学专科", 2, 0},
        {"20", "义务教育", "大学本科", 1, 1},
        {"10", "学前教育阶段", "", 0, -1},
        {"40", "高等教育", "", 3, -1},
        {"91", "", "其他", -1, 4},
        {"99", "", "", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string out = "x";
        d->GetPhaseNameByCode(c.code, out);
        EXPECT_EQ(out, c.phase);
        // The text still holds the phase name here, so for "10" the failed degree look-up has to
        // overwrite it with an empty text.
        d->GetDegreeNameByCode(c.code, out);
        EXPECT_EQ(out, c.degree);
        EXPECT_EQ(d->IndexOfPhaseCode(c.code), c.phaseIndex);
        EXPECT_EQ(d->IndexOfDegreeCode(c.code), c.degreeIndex);
        // The base's rows stay empty: its look-ups find nothing.
        d->GetNameByCode(c.code, out);
        EXPECT_EQ(out, "");
        EXPECT_EQ(d->IndexOfCode(c.code), -1);
    }
    std::string code;
    d->GetPhaseCodeByName("义务教育", code);
    EXPECT_EQ(code, "20");
    d->GetDegreeCodeByName("硕士研究生", code);
    EXPECT_EQ(code, "14");
    d->GetDegreeCodeByName("高等教育", code);  // a phase name is no degree
    EXPECT_EQ(code, "");
    // The base's list text is empty too, so a caller that treats this dictionary as a plain code
    // list sees no rows.
    EXPECT_EQ(textOf<IBaseCodeDict>(d.get(), &IBaseCodeDict::GetCodesText), "");

    std::string caption, typeId;
    d->GetDictName(caption);
    d->GetDictKey(typeId);
    EXPECT_EQ(caption, "教育阶段字典");
    EXPECT_EQ(typeId, "sjyjdGz");

    // Clear empties the lists; the preschool code stays what the load set.
    d->Clear();
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetDegreeCodeList), "");
    EXPECT_EQ(d->IndexOfPhaseCode("10"), -1);
    EXPECT_EQ(textOf<IEduPhaseCodeDict>(d.get(), &IEduPhaseCodeDict::GetPreschoolCode), "10");
}

// The three codes serve both as rows and through getters of their own, and the getters are empty
// until the load. Loading twice must still leave three rows.
TEST(EduPhaseDict, ContinuingEducationTypes) {
    auto d = NewJXJYLXCodeDict();
    EXPECT_EQ(textOf<IJXJYLXCodeDict>(d.get(), &IJXJYLXCodeDict::GetSkilledQualificationCode), "");
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(textOf<IJXJYLXCodeDict>(d.get(), &IJXJYLXCodeDict::GetDegreeEducationCode), "10");
    EXPECT_EQ(textOf<IJXJYLXCodeDict>(d.get(), &IJXJYLXCodeDict::GetSkilledQualificationCode), "21");
    EXPECT_EQ(textOf<IJXJYLXCodeDict>(d.get(), &IJXJYLXCodeDict::GetProfessionalQualificationCode), "22");
    EXPECT_EQ(textOf<IBaseCodeDict>(d.get(), &IBaseCodeDict::GetCodesText), "10\r\n21\r\n22\r\n");
    const std::string names = textOf<IBaseCodeDict>(d.get(), &IBaseCodeDict::GetNamesText);
    EXPECT_EQ(names, "学历（学位）继续教育\r\n技能人员职业资格\r\n专业技术人员职业资格\r\n");
    // No separate aliases exist here; the alias list repeats the names in the same order.
    EXPECT_EQ(textOf<IBaseCodeDict>(d.get(), &IBaseCodeDict::GetAliasesText), names);
    std::string caption, typeId;
    d->GetDictName(caption);
    d->GetDictKey(typeId);
    EXPECT_EQ(caption, "继续教育类型");
    EXPECT_EQ(typeId, "jxjylxGz");
}

// One qualification list with its expected shape. The entry owns the dictionary, rows is the exact
// row count, and first and last are the codes at both ends, so a row lost or added anywhere shows
// up.
struct QualificationCase {
    const char* label;
    ComPtr<IBaseCodeDict> dict;
    const char* caption;
    const char* typeId;
    int rows;
    const char* first;
    const char* last;
};

TEST(QualificationDicts, RowsSortedUniqueAndComplete) {
    // The number of rows is part of the expectation, so adding or removing a qualification means
    // changing it here too.
    const QualificationCase cases[] = {
        {"skilled", ComPtr<IBaseCodeDict>(NewJNRYZYZGCodeDict()), "技能人员职业资格名称", "JNRYZYZG", 221, "20100",
         "28103"},
        {"professional", ComPtr<IBaseCodeDict>(NewZYJSRYZYZGCodeDict()), "专业技术人员职业资格名称", "ZYJSRYZYZG", 79,
         "10100", "19901"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        IBaseCodeDict* d = c.dict.get();
        ASSERT_NO_FATAL_FAILURE(test::expectLoadsTwiceFromEmpty(d));
        const auto codes = linesOf(textOf(d, &IBaseCodeDict::GetCodesText));
        const auto names = linesOf(textOf(d, &IBaseCodeDict::GetNamesText));
        // These two size checks must be fatal: the first keeps front and back away from an empty
        // vector, the second keeps names[i] within range in the loop.
        ASSERT_EQ(static_cast<int>(codes.size()), c.rows);
        ASSERT_EQ(names.size(), codes.size());
        EXPECT_EQ(codes.front(), c.first);
        EXPECT_EQ(codes.back(), c.last);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            SCOPED_TRACE(codes[i]);
            long long number = 0;
            // All codes have five characters, so comparing them as text below gives the same order
            // as comparing them as numbers.
            EXPECT_TRUE(codes[i].size() == 5 && tryParseInt(codes[i], number));
            if (i > 0) {
                EXPECT_LT(codes[i - 1], codes[i]);  // ascending, so no code twice
            }
            EXPECT_FALSE(names[i].empty());
            // Every name is found at its own row: no name twice.
            EXPECT_EQ(d->IndexOfName(names[i]), static_cast<int>(i));
        }
        // Counts the distinct names independently of the dictionary's own look-up, which the check
        // in the loop relies on.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
        EXPECT_EQ(textOf(d, &IBaseCodeDict::GetAliasesText), textOf(d, &IBaseCodeDict::GetNamesText));
        test::expectCaptionAndTypeId(d, c.caption, c.typeId);
    }
}

// The samples include names with brackets, slashes and enumeration marks, which must stay whole.
// The name of "21301" lists four jobs but is a single row, found only by its full text.
TEST(QualificationDicts, LookUps) {
    auto skilled = NewJNRYZYZGCodeDict();
    auto professional = NewZYJSRYZYZGCodeDict();
    ASSERT_EQ(skilled->UpdateDict(0), 0);
    ASSERT_EQ(professional->UpdateDict(0), 0);
    struct Case {
        // Plain pointers are enough, as both dictionaries outlive the table.
        IBaseCodeDict* d;
        const char* code;
        const char* name;
    } cases[] = {
        {skilled.get(), "20200", "焊工"},
        {skilled.get(), "20402", "社会体育指导员（游泳、滑雪、潜水、攀岩）"},
        {skilled.get(), "27801", "（粮油）仓储管理员"},
        {skilled.get(), "21301", "锅炉运行值班员、发电集控值班员、变配电运行值班员、继电保护员"},
        {professional.get(), "19901", "招标师（2019）"},
        {professional.get(), "11509", "注册采矿/矿物工程师"},
        {professional.get(), "10400", "中国委托公证人资格（香港、澳门）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string out;
        c.d->GetNameByCode(c.code, out);
        EXPECT_EQ(out, c.name);
        c.d->GetCodeByName(c.name, out);
        EXPECT_EQ(out, c.code);
        c.d->GetAliasByCode(c.code, out);
        EXPECT_EQ(out, c.name);
        c.d->GetCodeByAny(c.code, out);  // a code gives the name
        EXPECT_EQ(out, c.name);
    }
    std::string out = "x";
    skilled->GetNameByCode("19901", out);  // each list holds only its own kind
    EXPECT_EQ(out, "");
    professional->GetCodeByName("焊工", out);
    EXPECT_EQ(out, "");
}

// Equal GUID texts would make a look-up by GUID alone ambiguous. Asking by interface type must
// therefore succeed only for the interface an object really has, while the base interface is still
// reached as usual.
TEST(QualificationDicts, SharedGuidTextButDistinctIdentities) {
    // The rent amounts and both qualification lists carry one GUID text; QueryInterface still
    // tells them apart.
    static_assert(serviceIidOf<IJNRYZYZGCodeDict>() == serviceIidOf<IZYJSRYZYZGCodeDict>());
    // Checked when compiling: a GUID changed on only one of the interfaces stops the build here.
    static_assert(serviceIidOf<IJNRYZYZGCodeDict>() == serviceIidOf<IZFZJDKJECodeDict>());
    auto skilled = NewJNRYZYZGCodeDict();
    EXPECT_TRUE(skilled.as<IBaseCodeDict>());
    EXPECT_TRUE(skilled.as<IJNRYZYZGCodeDict>());
    EXPECT_FALSE(skilled.as<IZYJSRYZYZGCodeDict>());
    EXPECT_FALSE(skilled.as<IZFZJDKJECodeDict>());
    auto professional = NewZYJSRYZYZGCodeDict();
    EXPECT_FALSE(professional.as<IJNRYZYZGCodeDict>());
    EXPECT_TRUE(professional.as<IZYJSRYZYZGCodeDict>());

    // The GUID text itself is the rent-amount interface's identity.
    auto rent = NewZFZJDKJECodeDict([] { return std::string("2019"); });
    struct Case {
        const char* label;
        IInterface* object;
        bool answers;
    } cases[] = {{"rent", rent.get(), true}, {"skilled", skilled.get(), false}, {"professional", professional.get(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        void* out = nullptr;
        const bool found = c.object->QueryInterface(kSharedEduDictGuid, &out) == S_OK;
        // Asking with the bare GUID leaves the interface type out, so only the rent dictionary may
        // answer; both qualification lists refuse although their interfaces carry the same text.
        EXPECT_EQ(found, c.answers);
        if (found) {
            // The untyped result has to be cast back to exactly the interface that was asked for
            // before it can be compared or converted further.
            EXPECT_EQ(static_cast<IZFZJDKJECodeDict*>(out), rent.get());
            // A successful QueryInterface adds a reference that no smart pointer holds here, so it
            // is given back by hand; otherwise the object would never be freed.
            static_cast<IInterface*>(static_cast<IZFZJDKJECodeDict*>(out))->Release();
        }
    }
}

}  // namespace
}  // namespace qwt
