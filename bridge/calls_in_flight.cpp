#include "bridge/calls_in_flight.hpp"

#include <algorithm>
#include <utility>

namespace velmora::bridge {

std::shared_ptr<CallsInFlight::Call> CallsInFlight::track(
    std::string webview_label, std::function<void(HttpResponse)> respond) {
    if (m_calls.size() >= m_prune_at) {
        std::erase_if(m_calls, [](const std::weak_ptr<Call>& call) { return call.expired(); });
        // Pruned again only once as many more have come, so tracking stays cheap per call.
        m_prune_at = std::max<std::size_t>(64, m_calls.size() * 2);
    }
    auto call = std::make_shared<Call>(Call{std::move(webview_label), std::move(respond), false});
    m_calls.push_back(call);
    return call;
}

std::size_t CallsInFlight::reject(std::string_view webview_label, const HttpResponse& answer) {
    std::size_t rejected = 0;
    std::vector<std::function<void(HttpResponse)>> answers;
    std::erase_if(m_calls, [&](const std::weak_ptr<Call>& weak) {
        const auto call = weak.lock();
        if (!call) return true;
        if (call->webview_label != webview_label || call->rejected) return false;
        call->rejected = true;
        ++rejected;
        if (call->respond) answers.push_back(std::exchange(call->respond, nullptr));
        return true;
    });
    // Answered once the list is consistent: answering may release the last holder of a call.
    for (auto& respond : answers) respond(answer);
    return rejected;
}

}  // namespace velmora::bridge
