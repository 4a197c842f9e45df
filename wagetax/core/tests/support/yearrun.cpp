/*
 * Runs payees with an unchanging monthly pay through wage months and works out in whole-number
 * arithmetic what each result row must hold. Within a month the wage rows are written first, then
 * calculated and checked; declaring or marking the month comes last, since that puts it among the
 * declared months later calculations see. The payees sit in the register's shared list from
 * construction to destruction. Manager constructors are shared state too: two schedules are
 * switched to empty ones for good, a third just while a return is being declared.
 */
#include "wagetax/core/tests/support/yearrun.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "testing/support/net.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcworkflow.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/syylbx_manager.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace {

// Taxable income of the year so far (whole yuan) to its tax in cents: the brackets of the
// cumulative method with their rates and quick deductions.
std::int64_t cumulativeTaxCents(std::int64_t taxableYuan) {
    // Yuan times a whole percent is already cents, so nothing is divided or rounded; the quick
    // deduction is in yuan and is multiplied by 100. Upper bounds are inclusive. 40000 falls in
    // the second bracket: 40000 * 10 - 2520 * 100 = 148000 cents, or 1480 yuan.
    struct Bracket {
        std::int64_t upTo, percent, quick;
    };
    static const Bracket kBrackets[] = {{36000, 3, 0},       {144000, 10, 2520}, {300000, 20, 16920},
                                        {420000, 25, 31920}, {660000, 30, 52920}, {960000, 35, 85920},
                                        {std::numeric_limits<std::int64_t>::max(), 45, 181920}};
    if (taxableYuan <= 0) return 0;
    for (const auto& b : kBrackets)
        if (taxableYuan <= b.upTo) return taxableYuan * b.percent - b.quick * 100;
    return 0;
}

Currency yuan(std::int64_t value) { return Currency::fromInt(value); }
// A raw Currency unit is a ten-thousandth of a yuan, so one cent is 100 raw units.
Currency cents(std::int64_t value) { return Currency::fromRaw(value * 100); }


// The return's schedules, none filled in these months: each loads empty.
class EmptyJMXX : public TQWT_YKYJ_JMXXManager {
public:
    std::int32_t Init(const std::string&) override { return 0; }
};
class EmptySYJKBX : public TQWT_YKYJ_SYJKBXManager {
public:
    std::int32_t Init(const std::string&, bool) override { return 0; }
};
class EmptySYYLBX : public TQWT_YKYJ_SYYLBXManager {
public:
    std::int32_t Init(const std::string&, bool) override { return 0; }
};

template <class Interface, class Manager>
void schedule(YkyjManagerKind kind) {
    // The lambda makes a new manager at each call, so no state passes between two requests. The
    // temporary from makeCom lives until the end of the full expression, long enough for the
    // returned pointer to take its own hold on the object.
    SetManagerConstructor(kind, [] { return ComPtr<IInterface>(static_cast<Interface*>(makeCom<Manager>().get())); });
}

}  // namespace

void LoadScheduleEmpty(YkyjManagerKind kind) {
    switch (kind) {
    case YkyjManagerKind::JMXX: return schedule<IQWT_YKYJ_JMXXManager, EmptyJMXX>(kind);
    case YkyjManagerKind::SYJKBX: return schedule<IQWT_YKYJ_SYJKBXManager, EmptySYJKBX>(kind);
    case YkyjManagerKind::SYYLBX: return schedule<IQWT_YKYJ_SYYLBXManager, EmptySYYLBX>(kind);
    default: throw std::logic_error("no empty schedule of that kind");
    }
}

std::string ErrorMessage(IErrorInfo* e) {
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

std::string DeclarationStatusFile() {
    std::string root;
    GetGlobalPlatformManager()->GetPlatformRoot(root);
    if (!root.empty() && root.back() != '/') root += '/';
    return root + "Common/dkdjinfo.ini";
}

std::string PayeeIdentityNumber(int i) {
    // Seventeen digits and the terminator fill the buffer exactly. The serial turns over every
    // 1000, the day every 28000, the month every 336000: i = 28999 gives 1 February 1970 with
    // serial 999. Stopping at day 28 keeps every date valid. Numbers repeat from i = 10080000.
    char body[18];
    std::snprintf(body, sizeof body, "110101%04d%02d%02d%03d", 1970 + (i / 336000) % 30, 1 + (i / 28000) % 12,
                  1 + (i / 1000) % 28, i % 1000);
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    // The weighted digit sum modulo 11 indexes the check characters. For i = 0 the sum is 92, the
    // remainder 4 and the character '8'.
    int sum = 0;
    for (int k = 0; k < 17; ++k) sum += (body[k] - '0') * weights[k];
    return std::string(body) + checks[sum % 11];
}

std::vector<YearPayee> YearPayees(int count) {
    std::vector<YearPayee> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        YearPayee p;
        char id[32];
        std::snprintf(id, sizeof id, "YEARNSR%08d", i);
        p.nsrid = id;
        std::snprintf(id, sizeof id, "ZRRDA%08d", i);
        p.zrrdah = id;
        p.zzhm = PayeeIdentityNumber(i);
        // 4,000 to about 120,000 a month: the lowest never taxed, the highest at 45 % by autumn.
        p.income = 4000 + (i % 97) * 1200 + (i % 7) * 13;
        // The cycles of 3, 4, 7, 13 and 97 share no factor, so pay and deductions combine
        // differently from payee to payee. Number 8 gets 13613 of pay, 620 of pension and 2000 for
        // the elderly.
        p.pension = i % 3 == 0 ? 0 : 300 + (i % 13) * 40;
        p.elderly = i % 4 == 0 ? 2000 : (i % 4 == 1 ? 1000 : 0);
        out.push_back(std::move(p));
    }
    return out;
}

YearFigures ExpectedYearFigures(const YearPayee& p, int months) {
    YearFigures e{};
    e.sre = p.income * months;
    e.jcfy = 5000 * months;
    e.zxkc = p.pension * months;
    e.zxfjkc = p.elderly * months;
    e.ynssde = std::max<std::int64_t>(0, e.sre - e.jcfy - e.zxkc - e.zxfjkc);
    e.ynse = cumulativeTaxCents(e.ynssde);
    // The months before withheld their own cumulative tax: the pay is the same every month, so no
    // month's tax due was below what the month before withheld.
    e.ykjse = months > 1 ? cumulativeTaxCents((p.income - 5000 - p.pension - p.elderly) * (months - 1)) : 0;
    // With pay 13613, pension 620 and elderly 2000, a month adds 5993 of taxable income. After
    // twelve months the tax on 71916 is 467160 cents, eleven months had withheld 407230, and 59930
    // remains due.
    e.ybtse = e.ynse - e.ykjse;
    return e;
}

std::string YearMonth(int year, int month) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d%02d", year, month);
    return text;
}

YearRun::YearRun(CalcEnv& env, std::vector<YearPayee> payees) : env_(env), payees_(std::move(payees)) {
    EnsureDeclareSchema(TestEnv::get().db().get());
    Execute("DELETE FROM QWT_YKYJ_SBZB");
    LoadScheduleEmpty(YkyjManagerKind::JMXX);
    LoadScheduleEmpty(YkyjManagerKind::SYJKBX);
    auto list = RegisterPayees();
    // Taken before the first payee is added, so the destructor removes this run's entries and
    // leaves those already in the list.
    firstPayee_ = list->GetCount();
    for (const auto& p : payees_) {
        auto payee = testsupport::NewPayee(p.nsrid, "年度员工", "", "201", p.zzhm);
        payee->SetNSRZT(0);
        payee->SetSBZT(2);
        payee->SetRZSGLX(10);
        payee->SetSFKCJCFY(1);
        payee->SetRZSGRQ(encodeDate(2018, 1, 1));
        payee->SetZRRDZDAH(p.zrrdah);
        list->AddNsr(payee.get());
    }
}

YearRun::~YearRun() {
    // From the end: a deletion anywhere else makes every later look-up rebuild the list's index.
    try {
        auto list = RegisterPayees();
        for (int at = list->GetCount() - 1; at >= firstPayee_; --at) list->Delete(at);
    } catch (const std::exception&) {
    }
    if (!TestEnv::get().ok()) return;
    Execute("DELETE FROM QWT_YKYJ_SBZB");
    // The error-code overload keeps a missing file, as after a run that declared nothing, from
    // throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove(DeclarationStatusFile(), ec);
}

void YearRun::writeWages(const std::string& month, int number) {
    auto db = TestEnv::get().db();
    TransactionGuard trans(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败");
    command->AddSQL(
        "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, SDYF, NSRID, SDXM, GXBZ, SRE, JBYLAOBXF, BQZXKCHJ, SYLRZC, "
        "BQZXFJKCHJ, SYLRZCLJ, ZXFJKCHJLJ) VALUES (?, ?, ?, '0101', 1, ?, ?, ?, ?, ?, ?, ?)");
    std::string error;
    for (const auto& p : payees_) {
        const bool done = ExecPreparedWith(
            command.get(),
            [&](IDBParams* target) {
                // The binding order must follow the ten question marks; item and GXBZ are literals
                // in the statement. Pension and elderly support are each bound twice, as the
                // single deduction and as the month's total of its kind. The last two are running
                // totals: 2000 a month gives 6000 in month 3.
                ParamBinder(target)
                    .integer(TestEnv::AgentId)
                    .text(month)
                    .text(p.nsrid)
                    .real(StoredReal(yuan(p.income)))
                    .real(StoredReal(yuan(p.pension)))
                    .real(StoredReal(yuan(p.pension)))
                    .real(StoredReal(yuan(p.elderly)))
                    .real(StoredReal(yuan(p.elderly)))
                    .real(StoredReal(yuan(p.elderly * number)))
                    .real(StoredReal(yuan(p.elderly * number)));
            },
            error);
        if (!done) throw std::runtime_error("写入工资明细失败：" + error);
    }
    trans.commit();
}

std::string YearRun::calculate(const std::string& month, IProgressView* progress) {
    env_.setMonth(month);
    auto calc = makeCom<TYKYJTaxCalcManager>();
    std::string notice;
    std::int32_t done = 0;
    if (calc->RunCalcWorkflow(1, nullptr, "", "JCFY=1;", false, nullptr, progress, notice, done) != 0)
        return "计算失败：" + ErrorMessage(calc->errorInfo());
    // A zero return is not enough: the workflow can end without having calculated, which the done
    // bits tell. A notice counts as a failure as well, so an empty answer means a calculation with
    // nothing to report.
    if (!(done & kCalcDoneCalculated)) return "未计算：" + notice + " " + ErrorMessage(calc->errorInfo());
    if (!notice.empty()) return "计算提示：" + notice;
    return {};
}

std::vector<std::string> YearRun::check(const std::string& month, int months, std::size_t most) const {
    std::vector<std::string> out;
    ComPtr<IDBQuery> query;
    TestEnv::get().db()->NewQuery(0, query);
    std::string error;
    if (!OpenBound(query.get(),
                   std::string("SELECT NSRID, SRE, JCFY, ZXKC, ZXFJKC, YNSSDE, YNSE, YKJSE, YBTSE FROM ") + kGzxjJsb +
                       " WHERE KJYWRID = ? AND SDYF = ?",
                   {std::int64_t{TestEnv::AgentId}, month}, error))
        return {"读取结果失败：" + error};
    std::unordered_map<std::string, std::vector<Currency>> rows;
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    for (; !query->Eof(); query->Next()) {
        // Column 0 is the payee id, and the eight amounts follow in the order that kColumns and
        // the expected values below repeat; the three lists must change together.
        std::vector<Currency>& row = rows[TextAt(record.get(), 0)];
        for (int c = 1; c <= 8; ++c) row.push_back(AmountAt(record.get(), c));
    }
    query->Close();
    if (rows.size() != payees_.size())
        out.push_back(month + "：" + std::to_string(rows.size()) + " 行结果，应为 " + std::to_string(payees_.size()));
    static const char* const kColumns[] = {"SRE", "JCFY", "ZXKC", "ZXFJKC", "YNSSDE", "YNSE", "YKJSE", "YBTSE"};
    for (const auto& p : payees_) {
        if (out.size() >= most) break;
        auto row = rows.find(p.nsrid);
        if (row == rows.end()) {
            out.push_back(month + " " + p.nsrid + "：无结果");
            continue;
        }
        const YearFigures e = ExpectedYearFigures(p, months);
        const Currency want[] = {yuan(e.sre),    yuan(e.jcfy), yuan(e.zxkc),  yuan(e.zxfjkc),
                                 yuan(e.ynssde), cents(e.ynse), cents(e.ykjse), cents(e.ybtse)};
        for (int c = 0; c < 8; ++c) {
            // The comparison covers all of Currency's decimals, while the message shows two. Only
            // the first differing column of a payee is reported, since later columns derive from
            // earlier ones and would mostly repeat the same difference.
            if (row->second[static_cast<std::size_t>(c)] != want[c]) {
                out.push_back(month + " " + p.nsrid + " " + kColumns[c] + "：" +
                              row->second[static_cast<std::size_t>(c)].toString(2) + "，应为 " + want[c].toString(2));
                break;
            }
        }
    }
    return out;
}

std::string YearRun::declare(const std::string& month) {
    TestNet::get().putState("nd003.polls", "0");
    // The generator's pension schedule in place of the calculation's double while it writes.
    LoadScheduleEmpty(YkyjManagerKind::SYYLBX);
    ReleaseCategoryManagers();
    // Puts the calculation's double back on every way out, including the early returns for a
    // failed step. The lambda captures its own pointer to the double. The constructor is set
    // before the managers are released, so that the next one requested comes from it.
    struct Restore {
        CalcEnv& env;
        ~Restore() {
            SetManagerConstructor(YkyjManagerKind::SYYLBX, [m = env.syylbx] {
                return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYYLBXManager*>(m.get()));
            });
            ReleaseCategoryManagers();
        }
    } restore{env_};
    auto manager = makeCom<TYKYJDeclareManager>();
    auto info = makeCom<TYKYJDeclareInfo>();
    info->InitialiseNew(month);
    ComPtr<IErrorInfo> error;
    // Fetched once, before any step; the messages below rely on the manager reporting later
    // failures through this same object.
    manager->GetErrorInfo(error);
    if (manager->SaveDeclareInfo(info.get()) != 0) return "保存申报记录失败：" + ErrorMessage(error.get());
    if (manager->Declare(info.get(), nullptr) != 0) return "申报失败：" + ErrorMessage(error.get());
    if (manager->FeedBack(info.get(), nullptr) != 0) return "获取反馈失败：" + ErrorMessage(error.get());
    // FeedBack returning 0 tells only that the feedback was obtained; the flag must be 3 for the
    // return to count as accepted.
    if (info->GetSBFKBZ() != 3) return "申报未成功（反馈标志 " + std::to_string(info->GetSBFKBZ()) + "）";
    // The calculation's view of the month: declared.
    info->SetSBBZ(2);
    env_.declare->otherMonths[month] = info;
    return {};
}

void YearRun::markDeclared(const std::string& month) {
    auto info = makeCom<TQWT_DeclareInfo>();
    info->SetKJYWRID(TestEnv::AgentId);
    info->SetSDYF(month);
    info->SetSBBZ(2);
    env_.declare->otherMonths[month] = info;
}

}  // namespace qwt::wagetax::test
