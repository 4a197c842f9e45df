#pragma once
// The education code lists of the additional deductions (专项附加扣除), built into the program:
// education phases with the degree levels, the kinds of continuing education and the two
// vocational-qualification lists that a continuing-education deduction names.
#include <cstdint>
#include <string>

#include "codedict/edu_base.h"
#include "codedict/smalldicts.h"
#include "kernel/intf/dicts_edu.h"

namespace qwt {

// Phases and degree levels live in lists of their own: the two share codes with different
// meanings ("30" is 高中阶段教育 as a phase, 大学专科 as a degree), so the base's rows stay empty.
class TEduPhaseCodeDict : public TEduBuiltInDict<IEduPhaseCodeDict> {
    QWT_CLASS_NAME(TEduPhaseCodeDict)

public:
    TEduPhaseCodeDict();

    // IEduPhaseCodeDict
    void GetDegreeCodeList(std::string& out) override { out = degreeCodes_.text(); }
    void GetDegreeNameList(std::string& out) override { out = degreeNames_.text(); }
    void GetPhaseCodeList(std::string& out) override { out = phaseCodes_.text(); }
    void GetPhaseNameList(std::string& out) override { out = phaseNames_.text(); }
    std::int32_t IndexOfPhaseCode(const std::string& code) override { return phaseCodes_.indexOf(code); }
    std::int32_t IndexOfDegreeCode(const std::string& code) override { return degreeCodes_.indexOf(code); }
    void GetPreschoolCode(std::string& out) override { out = preschoolCode_; }
    void GetPhaseNameByCode(const std::string& code, std::string& out) override;
    void GetPhaseCodeByName(const std::string& name, std::string& out) override;
    void GetDegreeNameByCode(const std::string& code, std::string& out) override;
    void GetDegreeCodeByName(const std::string& name, std::string& out) override;

    // The base's rows and the four lists; the preschool code stays.
    void Clear() override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::int32_t PraseGzxx_NZ();

    THashedStrings phaseCodes_;
    THashedStrings phaseNames_;
    THashedStrings degreeCodes_;
    THashedStrings degreeNames_;
    std::string preschoolCode_;
};

class TJXJYLXCodeDict : public TEduBuiltInDict<IJXJYLXCodeDict> {
    QWT_CLASS_NAME(TJXJYLXCodeDict)

public:
    TJXJYLXCodeDict();

    // IJXJYLXCodeDict: empty until the first load.
    void GetDegreeEducationCode(std::string& out) override { out = degreeEducationCode_; }
    void GetSkilledQualificationCode(std::string& out) override { out = skilledCode_; }
    void GetProfessionalQualificationCode(std::string& out) override { out = professionalCode_; }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::int32_t PraseGzxx_NZ();

    std::string degreeEducationCode_;
    std::string skilledCode_;
    std::string professionalCode_;
};

class TJNRYZYZGCodeDict : public TBuiltInCodeDict<IJNRYZYZGCodeDict> {
    QWT_CLASS_NAME(TJNRYZYZGCodeDict)
public:
    TJNRYZYZGCodeDict();
};

class TZYJSRYZYZGCodeDict : public TBuiltInCodeDict<IZYJSRYZYZGCodeDict> {
    QWT_CLASS_NAME(TZYJSRYZYZGCodeDict)
public:
    TZYJSRYZYZGCodeDict();
};

}  // namespace qwt
