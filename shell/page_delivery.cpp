#include "shell/page_delivery.hpp"

#include <utility>

namespace velmora::shell {

void PageDelivery::evaluate(std::string webview_label, std::string script) {
    // The host drops a script for a web view that has gone away.
    if (m_host.on_loop_thread()) {
        m_host.evaluate_script(webview_label, script);
        return;
    }
    m_host.post([&host = m_host, label = std::move(webview_label), text = std::move(script)] {
        host.evaluate_script(label, text);
    });
}

}  // namespace velmora::shell
