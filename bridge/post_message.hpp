#pragma once
// The post-message transport: one JSON message per call through the web view's message
// channel, answered by scripts evaluated in the page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/channel_data.hpp"
#include "bridge/message.hpp"
#include "bridge/protocol.hpp"
#include "support/result.hpp"

namespace velmora::bridge {

enum class ChannelUse { Allowed, Forbidden };

// Where the reply to a posted call goes, and whether it may take the response channel.
struct PostedReplyTarget {
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    ChannelUse channel = ChannelUse::Allowed;
    std::string webview_label;  // whose document a queued body is kept for
    // The token the calling document chose for itself; its reply runs only in a document that
    // holds it. Empty when the message named none, and then the reply runs nowhere.
    std::string document;
};

struct PostedCall {
    Request request;
    PostedReplyTarget target;
};

// Whether a command takes its JSON arguments as text (Router::keeps_json_text).
using KeepsJsonText = std::function<bool(std::string_view command)>;

// Reads one posted message; a failure carries the text to show in the page's console. With
// `keeps_json_text`, the payload of a command that takes its arguments as text stays text.
Result<PostedCall> parse_post_message(std::string_view text, std::string page_url,
                                      std::string webview_label,
                                      const KeepsJsonText& keeps_json_text = {});

// The script that hands `reply` to the page; large bodies may be queued in `queue`. It does
// nothing in a document other than the one that made the call (see PostedReplyTarget).
std::string post_message_reply_script(Reply reply, const PostedReplyTarget& target,
                                      ChannelDataQueue& queue);

// Answers one posted message through the engine's reply channel for script messages, which
// brings the text to the bridge's script world of the document that posted it. Empty where the
// engine has no such channel; the reply then goes as an evaluated script.
using PostedReply = std::function<void(std::string text)>;

// The same reply as text for the page's world, to go back through a PostedReply: "M" + its kind
// ('j' a JSON value, or nothing when the text is empty; 'b' bytes as a JSON array of numbers;
// 'q' a body queued in `queue`, whose data identifier is the text) + the callback it settles +
// "," + the calling document's token + a line break + the text. The page's world runs it only
// in the document holding that token. Empty when the message named no document: such a reply
// goes nowhere, as its script would run nowhere.
std::string post_message_reply_text(Reply reply, const PostedReplyTarget& target,
                                    ChannelDataQueue& queue);

}  // namespace velmora::bridge
