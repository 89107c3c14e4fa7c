#pragma once
// Hands script text to a web view from any thread. Deliveries from one thread reach the page in
// the order they were made; one for a web view that is gone is dropped.
//
// Scripts are queued and evaluated when the event loop next turns, those queued meanwhile for
// one web view as one script: a burst of emissions or channel messages then costs the web
// process one evaluation instead of one each. Each script of a joined batch runs in a `try` of
// its own, so one that throws stops none of the others, as when each was evaluated alone.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "host/host.hpp"

namespace velmora::shell {

// A script that can stand for several runs of itself in a row: `before` + `after` runs it once,
// `before` + "," + n + `after` n times. Such scripts queued one right after the other for one
// web view with the same text are evaluated as one, so that a burst of one large emission
// carries its payload, and has the page read it, once.
struct RepeatableScript {
    std::string before;
    std::string after;
};

class PageDelivery {
  public:
    explicit PageDelivery(host::Host& host);

    void evaluate(std::string webview_label, std::string script);
    void evaluate(std::string webview_label, RepeatableScript script);
    // Evaluates what is queued now instead of at the next turn. Event-loop thread only.
    void evaluate_queued();
    // Evaluates `script` at once, behind what is queued. Event-loop thread only.
    void evaluate_now(std::string webview_label, std::string script);

  private:
    using Queued = std::variant<std::string, RepeatableScript>;
    using Scripts = std::map<std::string, std::vector<Queued>, std::less<>>;
    void queue(std::string webview_label, Queued script);
    struct Queue {
        std::mutex mutex;
        Scripts scripts;
        bool flush_posted = false;
    };
    static void flush(host::Host& host, Queue& queue);
    // Everything queued; `posted_turn_ran` when the posted turn itself takes it, so that the next
    // delivery posts another.
    static Scripts take(Queue& queue, bool posted_turn_ran);
    static void evaluate_all(host::Host& host, Scripts& scripts);

    host::Host& m_host;
    // Shared with the posted flush, which may run after this object is gone.
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

// The queued scripts of one web view as the texts to evaluate, in order: a lone script as it
// is, several joined into texts of about `joined_bytes` at most.
std::vector<std::string> join_scripts(std::vector<std::string> scripts, std::size_t joined_bytes);

// The scripts to evaluate for `queued`, in order, each run of equal repeatable scripts as one.
std::vector<std::string> collapse_repeats(
    std::vector<std::variant<std::string, RepeatableScript>> queued);

}  // namespace velmora::shell
