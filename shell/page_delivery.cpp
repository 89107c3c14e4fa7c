/*
 * Collects scripts per web view under a mutex and evaluates them in batches on the event loop. The
 * first delivery with no turn pending posts one; that turn, or an earlier call on the event-loop
 * thread, takes the whole map, merges repeats, joins small scripts and passes the texts to the
 * host. Evaluation runs after the lock is released, so deliveries made meanwhile go into an empty
 * map and wait for a later take.
 */
#include "shell/page_delivery.hpp"

#include <string_view>
#include <utility>
#include <variant>

namespace velmora::shell {
namespace {

// Large enough that a burst of small scripts becomes a handful of evaluations, small enough
// that a large script is never copied into a join.
constexpr std::size_t k_joined_bytes = 256 * 1024;

// The newline ends any line comment a script might close with.
constexpr std::string_view k_try_open = "try{";
constexpr std::string_view k_try_close = "\n}catch(e){}\n";

}  // namespace

std::vector<std::string> join_scripts(std::vector<std::string> scripts, std::size_t joined_bytes) {
    std::vector<std::string> texts;
    if (scripts.size() == 1) {
        texts.push_back(std::move(scripts.front()));
        return texts;
    }
    const std::size_t wrapping = k_try_open.size() + k_try_close.size();
    for (std::size_t first = 0; first < scripts.size();) {
        // A script that does not fit beside the next one is evaluated alone, unwrapped.
        std::size_t last = first;
        std::size_t size = scripts[first].size() + wrapping;
        // Counts the wrapping of each script, so the limit holds for the finished text. With a
        // limit of 100 and three scripts of 30 bytes, each costs 47: two make 94 and are joined,
        // while the third would make 141 and starts the next text.
        while (last + 1 < scripts.size() &&
               size + scripts[last + 1].size() + wrapping <= joined_bytes) {
            size += scripts[++last].size() + wrapping;
        }
        if (last == first) {
            texts.push_back(std::move(scripts[first]));
        } else {
            std::string text;
            text.reserve(size);
            for (std::size_t i = first; i <= last; ++i) {
                text.append(k_try_open);
                text.append(scripts[i]);
                text.append(k_try_close);
            }
            texts.push_back(std::move(text));
        }
        first = last + 1;
    }
    return texts;
}

std::vector<std::string> collapse_repeats(
    std::vector<std::variant<std::string, RepeatableScript>> queued) {
    std::vector<std::string> scripts;
    scripts.reserve(queued.size());
    for (std::size_t first = 0; first < queued.size();) {
        if (auto* text = std::get_if<std::string>(&queued[first])) {
            scripts.push_back(std::move(*text));
            ++first;
            continue;
        }
        auto& script = std::get<RepeatableScript>(queued[first]);
        std::size_t runs = 1;
        // Compares neighbours only, so a plain script or a different text in between ends the run
        // and the order is kept.
        for (; first + runs < queued.size(); ++runs) {
            const auto* next = std::get_if<RepeatableScript>(&queued[first + runs]);
            if (!next || next->before != script.before || next->after != script.after) break;
        }
        std::string text = std::move(script.before);
        // Three equal scripts with before `f([x,[7]` and after `])` become `f([x,[7],3])`; a
        // single one gets no count.
        if (runs > 1) text.append(",").append(std::to_string(runs));
        text.append(script.after);
        scripts.push_back(std::move(text));
        first += runs;
    }
    return scripts;
}

PageDelivery::PageDelivery(host::Host& host) : m_host(host) {}

void PageDelivery::evaluate(std::string webview_label, std::string script) {
    queue(std::move(webview_label), std::move(script));
}

void PageDelivery::evaluate(std::string webview_label, RepeatableScript script) {
    queue(std::move(webview_label), std::move(script));
}

void PageDelivery::queue(std::string webview_label, Queued script) {
    const std::scoped_lock lock(m_queue->mutex);
    auto found = m_queue->scripts.find(webview_label);
    if (found == m_queue->scripts.end())
        found = m_queue->scripts.emplace(std::move(webview_label), std::vector<Queued>{}).first;
    found->second.push_back(std::move(script));
    if (m_queue->flush_posted) return;
    m_queue->flush_posted = true;
    // Posted with the mutex held, so the host must run this later: run in place, flush would lock
    // the same mutex again. The host is captured by reference and must outlive the posted turn.
    m_host.post([&host = m_host, queue = m_queue] { flush(host, *queue); });
}

void PageDelivery::evaluate_queued() {
    // The turn already posted, if any, stays posted and finds what comes after.
    Scripts scripts = take(*m_queue, false);
    evaluate_all(m_host, scripts);
}

void PageDelivery::evaluate_now(std::string webview_label, std::string script) {
    Scripts scripts = take(*m_queue, false);
    // Goes into the taken map, not the shared queue, so scripts other threads deliver from now on
    // cannot get ahead of it.
    scripts[std::move(webview_label)].push_back(std::move(script));
    evaluate_all(m_host, scripts);
}

void PageDelivery::flush(host::Host& host, Queue& queue) {
    Scripts scripts = take(queue, true);
    evaluate_all(host, scripts);
}

PageDelivery::Scripts PageDelivery::take(Queue& queue, bool posted_turn_ran) {
    Scripts scripts;
    const std::scoped_lock lock(queue.mutex);
    scripts.swap(queue.scripts);
    // Cleared under the same lock that empties the queue. Cleared later, a delivery made in
    // between would count on a turn that has already taken its scripts, and would sit in the
    // queue.
    if (posted_turn_ran) queue.flush_posted = false;
    return scripts;
}

void PageDelivery::evaluate_all(host::Host& host, Scripts& scripts) {
    // The host drops a script for a web view that has gone away.
    for (auto& [label, queued] : scripts) {
        for (const std::string& text :
             join_scripts(collapse_repeats(std::move(queued)), k_joined_bytes))
            host.evaluate_script(label, text);
    }
}

}  // namespace velmora::shell
