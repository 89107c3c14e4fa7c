#pragma once
// What the bridge's scripts post to native code over the web view's message channel, read the
// same way for both engines; the backends carry the bytes and report the document's address.
//
// WebKitGTK: the bridge's own script world, which no page code reaches, posts texts (a string
// costs the engine far less to hand over than an object read member by member): "D" + the token
// its document chose, once when the document starts and again when it is shown from the
// back-forward cache; "M" + that token + the posting document's address + a line break + the
// message; "T" + body tickets, each ending in a comma.
//
// WebView2: the key holder and the file drag script share the page's world, and its message
// channel, so what only they may say carries the message seal: { seal, document } names the
// document, { message, document } carries a message, { seal, bodyTickets } announces tickets and
// { seal, fileDrag, x, y } reports a file drag. The page can post the same shapes, but not the
// seal: its names, tickets and drags are dropped.
//
// On both, a message counts only with the token of the document shown now, named since the last
// new document began (`forget_document`). The engine may deliver a message of a document after
// the next one has committed (on WebKitGTK a cross-site navigation moves the page to another web
// process, whose messages take another way): a call from a document that is gone is neither run
// nor answered.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::bridge {

// A message for the core (Bridge::handle_post_message); `page_url` is empty for a document
// without an origin of its own.
struct PostedMessage {
    std::string message;
    std::string page_url;
};

// Single-use tickets for the bodies the bridge's scripts will send (BodyTickets).
struct AnnouncedTickets {
    std::vector<std::string> tickets;
};

// A file drag from outside, in physical pixels of the content area; a drag that left has no
// position. The files of a drop come beside the message, from the engine.
struct FileDrag {
    enum class Kind { Entered, Moved, Dropped, Left };
    Kind kind = Kind::Entered;
    int x = 0;
    int y = 0;
};

// std::monostate: nothing to do (a document naming itself, or a message that does not count).
using WorldMessage = std::variant<std::monostate, PostedMessage, AnnouncedTickets, FileDrag>;

class WorldMessages {
  public:
    // `seal` is what the bridge's scripts stamp on WebView2's messages; empty where they post
    // from a world of their own.
    explicit WorldMessages(std::string seal = {}) : m_seal(std::move(seal)) {}

    // A new document began: until it names itself, no message of its counts.
    void forget_document() { m_document_token.clear(); }

    // One text of WebKitGTK's message handler.
    WorldMessage read_text(std::string_view text);
    // One of WebView2's messages as JSON; `page_url` is the address the engine gives its sender.
    WorldMessage read_json(std::string_view json, std::string page_url);

  private:
    std::string m_seal;
    // The name the shown document gave itself; empty until it has.
    std::string m_document_token;
};

}  // namespace velmora::bridge
