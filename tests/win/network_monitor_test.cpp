// The network monitor against a test double of the Network List Manager's connection point, and
// against the system's own manager as far as wine has one.
#include "host/win32/network_monitor.hpp"

#include <gtest/gtest.h>
#include <netlistmgr.h>
#include <olectl.h>

#include <vector>

namespace velmora::host::win32 {
namespace {

// Stands in for the system's connection point. The test owns it, as a member of FakeManager, so
// Release counts down without deleting. The count starts at 1 for the test's own hold and must be
// back at 1 once the monitor has let go.
class FakePoint final : public IConnectionPoint {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Returning the count without a delete at zero lets the point sit inside another object. A
    // surplus Release shows up as a count below 1 instead of a freed object.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* unknown, DWORD* cookie) override {
        // Refusing before the sink is queried leaves `sink` empty, so a refused registration holds
        // nothing of the caller's.
        if (refuse) return CONNECT_E_CANNOTCONNECT;
        // As the system does: the sink is asked for the events interface.
        if (FAILED(unknown->QueryInterface(IID_INetworkListManagerEvents,
                                           reinterpret_cast<void**>(sink.GetAddressOf()))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 42;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        unadvised.push_back(cookie);
        // Gives back the reference that Advise took through QueryInterface. Without it the sink
        // would stay alive after the monitor has gone.
        sink.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    ULONG references = 1;
    bool refuse = false;
    ComPtr<INetworkListManagerEvents> sink;
    std::vector<DWORD> unadvised;
};

// Stands in for the Network List Manager itself, reduced to what a registration needs: a query for
// the container, then the search for the events' connection point.
class FakeManager final : public IConnectionPointContainer {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IConnectionPointContainer && iid != IID_IUnknown) return E_NOINTERFACE;
        *object = static_cast<IConnectionPointContainer*>(this);
        // A successful QueryInterface hands out a counted reference, so the caller has to release
        // it. The final check on `references` relies on this.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        *out = nullptr;
        if (iid != IID_INetworkListManagerEvents) return CONNECT_E_NOCONNECTION;
        // The point is lent out with a reference of its own, which the receiver must release even
        // when Advise then refuses.
        point.AddRef();
        *out = &point;
        return S_OK;
    }

    ULONG references = 1;
    FakePoint point;
};

TEST(NetworkMonitor, ConnectivityThatCarriesTrafficIsReportedUntilTheMonitorGoes) {
    FakeManager manager;
    int connected = 0;
    auto monitor = NetworkMonitor::watch(&manager, [&] { ++connected; });
    ASSERT_TRUE(monitor);
    // The point holds a sink after `watch` has returned, which proves that registration took
    // place. The loop below calls straight through it.
    ASSERT_TRUE(manager.point.sink);

    // The connectivity values are bit flags and can be combined. One family without traffic does
    // not outweigh the other that has it: IPv6 local network with IPv4 no-traffic still counts as
    // connected.
    const std::pair<int, bool> cases[] = {
        {NLM_CONNECTIVITY_DISCONNECTED, false},
        {NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_NOTRAFFIC, false},
        {NLM_CONNECTIVITY_IPV4_INTERNET, true},
        {NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV4_NOTRAFFIC, true},
        {NLM_CONNECTIVITY_IPV4_SUBNET, true},
    };
    for (const auto& [connectivity, reported] : cases) {
        SCOPED_TRACE(connectivity);
        // Cleared for each row, so the expected count is 0 or 1 for that row alone and not a
        // running total.
        connected = 0;
        // The call runs on this thread and the count is checked right after it, so the callback
        // has to be made before ConnectivityChanged returns.
        manager.point.sink->ConnectivityChanged(static_cast<NLM_CONNECTIVITY>(connectivity));
        EXPECT_EQ(connected, reported ? 1 : 0);
    }

    // Unregistered with its own cookie, and every reference given back.
    monitor.reset();
    EXPECT_EQ(manager.point.unadvised, std::vector<DWORD>{42});
    EXPECT_FALSE(manager.point.sink);
    EXPECT_EQ(manager.point.references, 1u);
    EXPECT_EQ(manager.references, 1u);
}

TEST(NetworkMonitor, AManagerWithoutConnectivityEventsGivesNoMonitor) {
    FakeManager manager;
    // The manager offers the point but the point refuses the sink. `watch` must then return
    // nothing and still release the point, which brings its count back to 1.
    manager.point.refuse = true;
    EXPECT_FALSE(NetworkMonitor::watch(&manager, [] {}));
    EXPECT_EQ(manager.point.references, 1u);
    // A connection point passed as the manager answers every query with E_NOINTERFACE, so this
    // covers an object that is no connection point container. The null case follows.
    EXPECT_FALSE(NetworkMonitor::watch(&manager.point, [] {}));
    EXPECT_FALSE(NetworkMonitor::watch(nullptr, [] {}));
}

// Under wine as on Windows, the system's manager is made in this apartment and takes the sink;
// its events themselves cannot be caused from a test.
TEST(NetworkMonitor, TheSystemsManagerTakesTheSinkAndLetsItGo) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        // The inner block ends the monitor's life before CoUninitialize, because COM interfaces
        // must be released while the apartment still exists.
        auto monitor = NetworkMonitor::start([] {});
        EXPECT_TRUE(monitor);
    }
    CoUninitialize();
}

}  // namespace
}  // namespace velmora::host::win32
