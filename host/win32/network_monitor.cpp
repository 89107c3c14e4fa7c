#include "host/win32/network_monitor.hpp"

#include <netlistmgr.h>

#include <utility>

namespace velmora::host::win32 {
namespace {

// Any connectivity at all but "no traffic": a subnet is enough for a front end on the local
// network.
constexpr int k_carries_traffic =
    NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
    NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_SUBNET |
    NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET;

class ConnectivitySink final : public ComObject<ConnectivitySink, INetworkListManagerEvents> {
  public:
    explicit ConnectivitySink(NetworkMonitor::Connected connected)
        : ComObject(IID_INetworkListManagerEvents), m_connected(std::move(connected)) {}

    HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY connectivity) override {
        if ((connectivity & k_carries_traffic) != 0 && m_connected) m_connected();
        return S_OK;
    }

  private:
    NetworkMonitor::Connected m_connected;
};

}  // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::start(Connected connected) {
    ComPtr<IUnknown> manager;
    if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(manager.GetAddressOf()))))
        return nullptr;
    return watch(manager.Get(), std::move(connected));
}

std::unique_ptr<NetworkMonitor> NetworkMonitor::watch(IUnknown* manager, Connected connected) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (manager == nullptr ||
        FAILED(manager->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(container.GetAddressOf()))) ||
        FAILED(container->FindConnectionPoint(IID_INetworkListManagerEvents, &point)) || !point)
        return nullptr;
    ComPtr<INetworkListManagerEvents> sink;
    sink.Attach(new ConnectivitySink(std::move(connected)));
    DWORD cookie = 0;
    if (FAILED(point->Advise(sink.Get(), &cookie))) return nullptr;
    return std::unique_ptr<NetworkMonitor>(new NetworkMonitor(std::move(point), cookie));
}

NetworkMonitor::~NetworkMonitor() {
    m_point->Unadvise(m_cookie);
}

}  // namespace velmora::host::win32
