/*
 * Fakes the management-service chain: provider, locator, services, enumerator and objects, each
 * created by the one before it. Every fake holds references to the provider's script and ledger,
 * so the provider must outlive all of them. A fake adds itself to `ledger.alive` when it is built
 * and removes itself when it is destroyed, which shows anything that was not released. The object
 * makers build the objects the enumerator hands out, including ones whose reads fail.
 */
#include "fake_wmi.h"

using namespace Wmi;

namespace {

// One of the fake interfaces: it follows the script, writes what it is asked
// into the ledger and counts itself there while it lives.
template <typename Interface>
class Fake : public Interface {
public:
    // Only references are kept; nothing is copied out of the script.
    Fake(const FakeScript& script, FakeLedger& ledger) : script_(script), ledger_(ledger) {
        ++ledger_.alive;
    }
    ~Fake() override { --ledger_.alive; }
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;

protected:
    const FakeScript& script_;
    FakeLedger& ledger_;
};

class CountedObject : public Fake<ClassObject> {
public:
    CountedObject(std::unique_ptr<ClassObject> object, const FakeScript& script, FakeLedger& ledger)
        : Fake(script, ledger), object_(std::move(object)) {}

    HResult GetNames(SafeArray<std::wstring>& names) override { return object_->GetNames(names); }
    HResult Get(const std::wstring& name, Variant& value) override {
        return object_->Get(name, value);
    }

private:
    std::unique_ptr<ClassObject> object_;
};

class FakeEnumerator : public Fake<ObjectEnumerator> {
public:
    using Fake::Fake;

    HResult Next(std::unique_ptr<ClassObject>& object, std::uint32_t& returned) override {
        returned = 0;
        // Once the objects run out, every further call returns `afterLast` with `returned` 0 and
        // leaves `object` untouched.
        if (next_ >= script_.objects.size()) {
            return script_.afterLast;
        }
        // The made object is wrapped so that it is counted in the ledger. The maker is called anew
        // for each object, and a FailingObject is counted through this wrapper.
        object = std::make_unique<CountedObject>(script_.objects[next_++](), script_, ledger_);
        returned = 1;
        return kSOk;
    }

private:
    std::size_t next_ = 0;
};

class FakeServices : public Fake<Services> {
public:
    using Fake::Fake;

    HResult SetProxyBlanket() override { return script_.setProxyBlanket; }

    HResult ExecQuery(const std::string& language, const std::string& query,
                      std::unique_ptr<ObjectEnumerator>& enumerator) override {
        // The call is recorded before the scripted failure, so the ledger shows what was asked
        // even when the call failed.
        ledger_.language = language;
        ledger_.query = query;
        if (Failed(script_.execQuery)) {
            return script_.execQuery;
        }
        enumerator = std::make_unique<FakeEnumerator>(script_, ledger_);
        return kSOk;
    }
};

class FakeLocator : public Fake<Locator> {
public:
    using Fake::Fake;

    HResult ConnectServer(const std::string& path, std::unique_ptr<Services>& services) override {
        // As in ExecQuery, the path is recorded before the scripted result is checked.
        ledger_.path = path;
        if (Failed(script_.connectServer)) {
            return script_.connectServer;
        }
        services = std::make_unique<FakeServices>(script_, ledger_);
        return kSOk;
    }
};

class FailingObject : public ClassObject {
public:
    FailingObject(HResult namesResult, SafeArray<std::wstring> names, HResult valueResult)
        : namesResult_(namesResult), names_(std::move(names)), valueResult_(valueResult) {}

    HResult GetNames(SafeArray<std::wstring>& names) override {
        names = names_;
        return namesResult_;
    }
    HResult Get(const std::wstring&, Variant& value) override {
        // The value is set even when the scripted result is a failure.
        value = Variant::I4(1);
        return valueResult_;
    }

private:
    HResult namesResult_;
    SafeArray<std::wstring> names_;
    HResult valueResult_;
};

}  // namespace

// Only results that Failed does not flag are counted. A non-failing result other than kSOk is
// returned unchanged.
HResult FakeProvider::Initialize() {
    if (Failed(script_.initialize)) {
        return script_.initialize;
    }
    ++ledger_.initialized;
    return script_.initialize;
}

void FakeProvider::Uninitialize() {
    ++ledger_.uninitialized;
    // A snapshot of the live count at this moment lets a test check that everything was released
    // before Uninitialize.
    ledger_.aliveAtUninitialize = ledger_.alive;
}

HResult FakeProvider::CreateLocator(std::unique_ptr<Locator>& locator) {
    if (Failed(script_.createLocator)) {
        return script_.createLocator;
    }
    locator = std::make_unique<FakeLocator>(script_, ledger_);
    return kSOk;
}

ObjectMaker Object(std::vector<StaticObject::Property> properties) {
    return [properties] { return std::make_unique<StaticObject>(properties); };
}

ObjectMaker NamesFailing(HResult failure) {
    return [failure] {
        return std::make_unique<FailingObject>(failure, SafeArray<std::wstring>(), kSOk);
    };
}

ObjectMaker ValuesFailing(std::vector<std::wstring> names, HResult failure) {
    return [names, failure] {
        return std::make_unique<FailingObject>(kSOk, SafeArray<std::wstring>(names), failure);
    };
}

ObjectMaker NameElementFailing(HResult failure) {
    return [failure] {
        // The names array is one readable name followed by one element that fails with `failure`.
        SafeArray<std::wstring> names({L"Index"});
        names.AppendUnreadable(failure);
        return std::make_unique<FailingObject>(kSOk, names, kSOk);
    };
}
