#pragma once
// What the bridge's scripts post to native code over the web view's message channel: the same
// texts on both engines, read here; the backends carry the text and, on WebView2, the
// document's address. A text costs the engines far less to hand over than an object read member
// by member.
//
// "D" + seal + the token the document chose names the document, once when it starts and again
// when it is shown from the back-forward cache; "M" + that token + the posting document's
// address + a line break + the message carries a message; "T" + seal + body tickets, each
// ending in a comma, announces tickets; "F" + seal + a drag kind, then "," + x + "," + y unless
// the kind is a leave, reports a file drag (WebView2 only: WebKitGTK's drags are native).
//
// The seal is empty on WebKitGTK, whose scripts post from the bridge's own script world, which
// no page code reaches. On WebView2 the bridge's scripts share the page's world and its message
// channel: the page can post any text there, but it lacks the seal, so its names, tickets and
// drags are dropped. There the address an "M" text gives is never used, as the engine reports
// the sender's own, and a page's "M" text is only a message, which runs as a call only with the
// invoke key inside it.
//
// A message counts only with the token of the document shown now, named since the last new
// document began (`forget_document`). The engine may deliver a message of a document after the
// next one has committed (on WebKitGTK a cross-site navigation moves the page to another web
// process, whose messages take another way): a call from a document that is gone is neither run
// nor answered.
#include <optional>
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

// std::monostate: nothing to do (a document naming itself, or a text that does not count).
using WorldMessage = std::variant<std::monostate, PostedMessage, AnnouncedTickets, FileDrag>;

class WorldMessages {
  public:
    // For scripts that post from a world of their own (WebKitGTK): no text carries a seal.
    WorldMessages() = default;
    // For scripts that share the page's world (WebView2): names, tickets and drags count only
    // with `seal`, and none does while it is empty.
    explicit WorldMessages(std::string seal) : m_seal(std::move(seal)), m_sealed(true) {}

    // A new document began: until it names itself, no message of its counts.
    void forget_document() { m_document_token.clear(); }

    // One text posted to the message channel. `reported_page_url` is the sender's address as
    // the engine reports it, which a message takes in place of the one its text gives.
    WorldMessage read(std::string_view text,
                      std::optional<std::string> reported_page_url = std::nullopt);

  private:
    // Whether `text` starts with the seal, which is then taken off.
    bool unseal(std::string_view& text) const;

    std::string m_seal;
    bool m_sealed = false;
    // The name the shown document gave itself; empty until it has.
    std::string m_document_token;
};

}  // namespace velmora::bridge
