// Prints the rendered page scripts as JSON for the script tests:
// { "layer": <web view layer script>, "world": [<bridge world scripts in order>],
//   "page": [<page scripts in order>], "key": <invoke key>, "seal": <message seal> }.
// Arguments: [os name] [https: 0 or 1] [shared: the engine has one script world, the page's]
// [nodrop: the window record turns file drags off]
// With "shared", "world" holds the key holder, which then runs first in the page's world, and
// the file drag script unless "nodrop".
#include <iostream>
#include <string>

#include "bridge/message.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/post_message.hpp"
#include "bridge/response_channel.hpp"
#include "shell/events/events.hpp"
#include "shell/page_delivery.hpp"

int main(int argc, char** argv) {
    using namespace velmora::bridge;
    PageScriptSettings settings;
    settings.os_name = argc > 1 ? argv[1] : "linux";
    settings.use_https_scheme = argc > 2 && std::string(argv[2]) == "1";
    settings.shared_script_world = argc > 3 && std::string(argv[3]) == "shared";
    settings.drag_drop_enabled = !(argc > 4 && std::string(argv[4]) == "nodrop");
    settings.invoke_key = "Test.Key-0123456789A";
    settings.message_seal = "Test.Seal-123456789B";
    settings.window_label = "main";
    settings.webview_label = "main";
    settings.message_handler_name = "velmora_ipc";
    settings.path_separator = "/";
    settings.path_delimiter = ":";

    Json out;
    out["layer"] = render_webview_layer_script();
    out["world"] = render_bridge_world_scripts(settings);
    out["page"] = render_page_scripts(settings, {}, {});
    out["key"] = settings.invoke_key;
    out["seal"] = settings.message_seal;
    // Scripts the native side evaluates, with fixed identifiers: a listener 4 of "__proto__" for
    // the window "main" with handler 1234, an emission to it, and messages of page channel 55.
    using velmora::shell::EventTarget;
    out["listen"] =
        velmora::shell::listen_script("__proto__", 4, EventTarget::window("main"), 1234);
    out["emit"] = velmora::shell::emit_script("__proto__", R"({"n":1})", {9, 4});
    // The same emission three times in a row, as one script.
    const auto repeatable =
        velmora::shell::repeatable_emit_script("__proto__", R"({"n":1})", {9, 4});
    out["emitRepeated"] =
        velmora::shell::collapse_repeats({repeatable, repeatable, repeatable}).front();
    ChannelDataQueue queue;
    out["channel"] = {page_channel_script(55, 1, Bytes{7, 8}, queue, "main"),
                      page_channel_script(55, 0, JsonText{R"({"first":true})"}, queue, "main"),
                      page_channel_end_script(55, 2)};
    // A posted call's reply for the document whose token is "the-document-token".
    PostedReplyTarget target;
    target.callback = 77;
    target.document = "the-document-token";
    out["documentReply"] = post_message_reply_script(Reply::success("/home/ada"), target, queue);
    // The same document's replies as text for the engine's reply channel, error callback 78: a
    // value, a failure, a few bytes, no value at all, and a body too large to go inline (queued
    // under data identifier 0 of a fresh queue).
    target.error = 78;
    ChannelDataQueue text_queue;
    Json texts = Json::array();
    for (Reply reply : {Reply::success("/home/ada"), Reply::error("no"),
                        Reply::success_raw({1, 2, 3}), Reply::success_json_text(""),
                        Reply::success_json_text("[\"" + std::string(9000, 'x') + "\"]")})
        texts.push_back(post_message_reply_text(std::move(reply), target, text_queue));
    out["documentReplyTexts"] = texts;
    std::cout << out.dump() << '\n';
    return 0;
}
