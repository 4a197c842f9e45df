// The change protocol of the configuration objects: collect, announce, apply.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/tests/support/test_host.h"

namespace qwt::test {
namespace {

// A configuration object with three persisted properties and one stored at once.
class TConfig : public TBaseGlobalVar {
    // A, B and C are bound to a getter and a setter, so writes to them by name pass through the
    // change protocol. D is bound to the member itself and is stored with no notice.
    QWT_PROPERTIES(TConfig, TBaseGlobalVar,
        qwt::prop("A", &TConfig::getA, &TConfig::setA),
        qwt::prop("B", &TConfig::getB, &TConfig::setB),
        qwt::prop("C", &TConfig::getC, &TConfig::setC),
        qwt::prop("D", &TConfig::d_))

public:
    std::int32_t Init(const std::string&, const std::string&) override { return 0; }

    std::string getA() const { return a_; }
    // A write normally enters this setter twice. The first time storeNow() is false and the value
    // is only handed to the protocol; when the change is applied, storeNow() is true and the
    // member is set. The comma keeps both actions in the one unbraced branch, since a second
    // statement there would cut off the else.
    void setA(const std::string& v) {
        if (storeNow()) store("A"), a_ = v;
        else changeValue("A", v);
    }
    std::int32_t getB() const { return b_; }
    void setB(std::int32_t v) {
        if (storeNow()) store("B"), b_ = v;
        else changeValue("B", v);
    }
    Currency getC() const { return c_; }
    // The amount crosses the protocol as text before it comes back here, so that text has to carry
    // every decimal place.
    void setC(Currency v) {
        if (storeNow()) store("C"), c_ = v;
        else changeValue("C", v);
    }

    std::vector<std::string> stored;  // names in the order they were applied
    std::string d_;

private:
    void store(const char* name) { stored.push_back(name); }
    std::string a_;
    std::int32_t b_ = 0;
    Currency c_;
};

using Change = std::tuple<std::string, std::string, std::string>;  // name, new, old

// Records what each notification contained and can be set to misbehave. With config set it also
// samples A during the call, a non-empty dropEntry deletes that change from the list, and raise
// makes the call end in an exception.
struct Listener {
    std::vector<std::vector<Change>> calls;
    std::vector<std::string> valueOfADuringCall;
    TConfig* config = nullptr;  // not owned
    bool raise = false;
    std::string dropEntry;

    static void onChange(void* ctx, IInterface* sender, ComPtr<INamedStringList>& changes) {
        auto* self = static_cast<Listener*>(ctx);
        EXPECT_EQ(sender, nullptr);
        // The entries are copied before dropEntry takes effect, so calls shows what was announced
        // and not what was left to apply. Value 0 of an entry is the new text, value 1 the old.
        std::vector<Change> seen;
        for (int i = 0; i < changes->GetCount(); ++i) {
            std::string name, newText, oldText;
            changes->GetName(i, name);
            changes->GetValue(i, 0, newText);
            changes->GetValue(i, 1, oldText);
            seen.emplace_back(name, newText, oldText);
        }
        self->calls.push_back(seen);
        if (self->config) self->valueOfADuringCall.push_back(self->config->getA());
        if (!self->dropEntry.empty()) changes->Delete(self->dropEntry);
        // Throwing comes last so that a failing call is still recorded.
        if (self->raise) throw std::runtime_error("listener failed");
    }
    // The handler holds a plain pointer to the listener, which must outlive its registration.
    ChangeHandler handler() { return {&Listener::onChange, this}; }
};

class BaseGlobalVar : public ::testing::Test {
protected:
    void SetUp() override {
        TestHost::start();
        config = makeCom<TConfig>();
        // Only the first listener samples A during a call; the second has no config and skips that
        // step.
        first.config = config.get();
    }
    ComPtr<TConfig> config;
    Listener first, second;
};

TEST_F(BaseGlobalVar, SingleWriteNotifiesOnceThenHoldsTheValue) {
    config->RegisterChangeNotify("first", first.handler());
    // This write merely gives A an old value. Its records are cleared so that the checks see the
    // second write alone.
    config->setA("old");
    first.calls.clear();
    first.valueOfADuringCall.clear();

    config->setA("new");
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0], (std::vector<Change>{{"A", "new", "old"}}));
    EXPECT_EQ(first.valueOfADuringCall, std::vector<std::string>{"old"});  // announced before applied
    EXPECT_EQ(config->getA(), "new");
    EXPECT_FALSE(config->updating());
    EXPECT_FALSE(config->applying());
}

TEST_F(BaseGlobalVar, ABracketGivesOneNotificationAppliedInOrder) {
    config->RegisterChangeNotify("first", first.handler());
    config->BeginUpdate();
    // The order C, A, B differs from the order in which the properties are declared. The expected
    // lists can therefore only match if changes are announced and applied in the order they were
    // written.
    config->setC(*Currency::parse("12.3456"));
    config->setA("x");
    config->setB(7);
    EXPECT_TRUE(first.calls.empty());
    // A value written inside a bracket stays pending, so the getter still gives the old one until
    // EndUpdate.
    EXPECT_EQ(config->getA(), "");
    config->EndUpdate();
    ASSERT_EQ(first.calls.size(), 1u);
    // Old values are those from before the bracket, in text form: an empty text for A, "0" for B
    // and "0.00" for C.
    EXPECT_EQ(first.calls[0], (std::vector<Change>{{"C", "12.3456", "0.00"}, {"A", "x", ""}, {"B", "7", "0"}}));
    EXPECT_EQ(config->stored, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(config->getC(), *Currency::parse("12.3456"));  // every digit survives the text
    EXPECT_EQ(config->getB(), 7);
}

TEST_F(BaseGlobalVar, CancelAppliesNothingAndNotifiesNobody) {
    config->RegisterChangeNotify("first", first.handler());
    config->BeginUpdate();
    config->setA("x");
    config->setB(3);
    config->CancelUpdate();
    config->EndUpdate();  // nothing is open any more
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(config->getA(), "");
    EXPECT_EQ(config->getB(), 0);
}

// Listeners are called in the order they registered. The exception from the first keeps the second
// from being called, but it does not reach the caller of setA and the value is still stored.
TEST_F(BaseGlobalVar, RaisingListenerStopsLaterListenersNotTheApplying) {
    first.raise = true;
    config->RegisterChangeNotify("first", first.handler());
    config->RegisterChangeNotify("second", second.handler());
    config->setA("x");
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(config->getA(), "x");
}

TEST_F(BaseGlobalVar, RegisteringANameAgainReplacesItsHandler) {
    config->RegisterChangeNotify("L", first.handler());
    // Names are trimmed before they are compared, so this is the same entry as "L" and the second
    // handler takes the place of the first.
    config->RegisterChangeNotify("  L  ", second.handler());
    config->RegisterChangeNotify("   ", first.handler());  // no name: ignored
    config->setA("x");
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);

    // The name alone picks the entry to remove; the handler passed here is empty. The count stays
    // at 1 because the next write finds no listener.
    config->UnregisterChangeNotify(" L", {});
    config->setA("y");
    EXPECT_EQ(second.calls.size(), 1u);
}

// Listeners receive the very list that is applied afterwards. Deleting A from it leaves the old
// value in place, while B goes through.
TEST_F(BaseGlobalVar, ListenersMayChangeWhatIsApplied) {
    first.dropEntry = "A";
    config->RegisterChangeNotify("first", first.handler());
    config->BeginUpdate();
    config->setA("x");
    config->setB(5);
    config->EndUpdate();
    EXPECT_EQ(config->getA(), "");
    EXPECT_EQ(config->getB(), 5);
}

TEST_F(BaseGlobalVar, RejectedValuesNeverReachTheCaller) {
    config->RegisterChangeNotify("first", first.handler());
    // outside a bracket: the text is checked before anything is collected
    EXPECT_NO_THROW(config->SetValue("B", "abc"));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_FALSE(config->updating());

    // inside: the failing write is logged and the entries after it are not applied
    config->BeginUpdate();
    // The bad text is collected without complaint and fails only when EndUpdate applies it. B
    // comes first in the list, so A behind it is not stored, and both state flags must still be
    // reset.
    config->SetValue("B", "abc");
    config->setA("x");
    EXPECT_NO_THROW(config->EndUpdate());
    EXPECT_EQ(config->getB(), 0);
    EXPECT_EQ(config->getA(), "");
    EXPECT_FALSE(config->updating());
    EXPECT_FALSE(config->applying());
}

// A name the object does not have lands in its error information, in a bracket or outside one,
// and the known names around it are applied.
TEST_F(BaseGlobalVar, UnknownNamesAreKeptInTheErrorInformation) {
    ComPtr<IErrorInfo> info;
    config->GetErrorInfo(info);
    ASSERT_TRUE(info);
    const std::string expected = "给[TConfig.NOPE]属性赋值异常，没有此属性。";
    for (bool bracket : {false, true}) {
        SCOPED_TRACE(bracket);
        // Forgets the message of the previous pass, which would otherwise satisfy the check in the
        // second one.
        info->Reset();
        if (bracket) config->BeginUpdate();
        // Each pass writes other values, x and 1 and then y and 2, so the second cannot succeed on
        // what the first left behind.
        config->setA(bracket ? "y" : "x");
        config->SetValue("NOPE", "1");
        config->setB(bracket ? 2 : 1);
        if (bracket) config->EndUpdate();
        std::string message;
        info->GetErrorMsg(message);
        EXPECT_EQ(message, expected);
        EXPECT_EQ(info->GetErrorCode(), -1);
        EXPECT_EQ(config->getA(), bracket ? "y" : "x");
        EXPECT_EQ(config->getB(), bracket ? 2 : 1);
    }
}

TEST_F(BaseGlobalVar, ClearGoesThroughTheProtocol) {
    config->setA("x");
    config->setB(4);
    config->d_ = "direct";
    // Registered only after the values are set, so the calls counted below come from Clear alone.
    config->RegisterChangeNotify("first", first.handler());
    config->Clear();
    EXPECT_EQ(config->getA(), "");
    EXPECT_EQ(config->getB(), 0);
    EXPECT_EQ(config->d_, "");
    // one bracket per protocol property that Clear wrote
    EXPECT_EQ(first.calls.size(), 3u);
    ComPtr<IErrorInfo> info;
    config->GetErrorInfo(info);
    EXPECT_TRUE(info);
}

}  // namespace
}  // namespace qwt::test
