#pragma once
// Hands script text to a web view from any thread. Deliveries from one thread reach the page in
// the order they were made; one for a web view that is gone is dropped.
#include <string>

#include "host/host.hpp"

namespace velmora::shell {

class PageDelivery {
  public:
    explicit PageDelivery(host::Host& host) : m_host(host) {}

    void evaluate(std::string webview_label, std::string script);

  private:
    host::Host& m_host;
};

}  // namespace velmora::shell
