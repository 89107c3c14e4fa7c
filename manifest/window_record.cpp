/*
 * Builds a window record from a JSON object, refusing unknown options, repeated options and values
 * of the wrong form. Each option spelling is looked up in a table of keys, whose entry holds a
 * function that reads the value into one field of the record. That function picks a reader by the
 * field's type, and readers for structured values call the simpler ones for their members.
 * Failures come back as a status, with each level adding the name of the option or member to the
 * message. The record is returned only when every option has been read, and options left out keep
 * the record's defaults.
 */
#include "manifest/window_record.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "support/url.hpp"

namespace velmora::manifest {
namespace {

using nlohmann::json;

// Every reader checks the JSON type before it takes a value, so a wrong value never throws.
Status read(const json& value, bool& out);
Status read(const json& value, double& out);
Status read(const json& value, std::uint32_t& out);
Status read(const json& value, std::string& out);
Status read(const json& value, std::vector<std::string>& out);
Status read(const json& value, WindowUrl& out);
Status read(const json& value, Margin& out);
Status read(const json& value, PreventOverflow& out);
Status read(const json& value, Theme& out);
Status read(const json& value, TitleBarStyle& out);
Status read(const json& value, BackgroundThrottling& out);
Status read(const json& value, ScrollBarStyle& out);
Status read(const json& value, Position& out);
Status read(const json& value, Color& out);
Status read(const json& value, WindowEffects& out);
Status read(const json& value, std::array<std::uint8_t, 16>& out);

// An optional value may also be written as null, which leaves it unset.
template <class T>
Status read(const json& value, std::optional<T>& out) {
    if (value.is_null()) {
        out.reset();
        return Ok{};
    }
    // The value is read into a temporary, so a failure leaves the caller's optional as it was.
    T inner{};
    // Overloads for standard types such as double are found here only because they are declared
    // above this template. Lookup through the arguments searches the namespaces of the JSON
    // library and the standard library, not this one.
    Status status = read(value, inner);
    if (!status) return status;
    out = std::move(inner);
    return Ok{};
}

Status read(const json& value, bool& out) {
    if (!value.is_boolean()) return fail("expected a boolean");
    out = value.get<bool>();
    return Ok{};
}

Status read(const json& value, double& out) {
    // Integers count as numbers too, so 800 is read as 800.0.
    if (!value.is_number()) return fail("expected a number");
    out = value.get<double>();
    return Ok{};
}

// A non-negative integer, whether it was stored as signed or unsigned.
std::optional<std::uint64_t> unsigned_integer(const json& value) {
    // The JSON library keeps unsigned and signed integers apart: its parser stores 5 as unsigned,
    // while a value built in code from an int is signed. The unsigned case is taken first, so
    // values above the signed 64-bit maximum are never read as signed. A number stored as floating
    // point, such as 1.0, matches neither case.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

Status read(const json& value, std::uint32_t& out) {
    const auto number = unsigned_integer(value);
    // The range is checked before the cast, which would otherwise turn 4294967296 into 0.
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) {
        return fail("expected an unsigned 32-bit integer");
    }
    out = static_cast<std::uint32_t>(*number);
    return Ok{};
}

Status read(const json& value, std::string& out) {
    if (!value.is_string()) return fail("expected a string");
    out = value.get<std::string>();
    return Ok{};
}

Status read(const json& value, std::vector<std::string>& out) {
    if (!value.is_array()) return fail("expected an array of strings");
    // Items are gathered in a local list, so one wrong item leaves the output untouched.
    std::vector<std::string> items;
    for (const json& item : value) {
        if (!item.is_string()) return fail("expected an array of strings");
        items.push_back(item.get<std::string>());
    }
    out = std::move(items);
    return Ok{};
}

// Text that parses as an absolute URL is external; anything else is a path relative to the
// front-end address. The record keeps the text as written.
Status read(const json& value, WindowUrl& out) {
    if (!value.is_string()) return fail("expected a string");
    const auto text = value.get<std::string>();
    const auto kind = Url::parse(text) ? WindowUrl::Kind::External : WindowUrl::Kind::AppRelative;
    out = WindowUrl{kind, text};
    return Ok{};
}

// Reads the members of a small JSON object; a member not listed rejects the object.
struct Member {
    std::string_view key;
    // Whether leaving the member out is an error. A member present as null is not missing: it goes
    // to its reader, which decides whether null is acceptable.
    bool required;
    // The callers' lambdas hold references to their local objects, so a member list must not be
    // kept beyond the call it is passed to.
    std::function<Status(const json&)> read;
};

Status read_members(const json& value, std::initializer_list<Member> members) {
    if (!value.is_object()) return fail("expected an object");
    // All names are checked before any value is read, so an unknown member is reported ahead of a
    // wrong value. Reading then follows the order of the member list, not that of the object.
    for (auto item = value.begin(); item != value.end(); ++item) {
        bool known = false;
        for (const Member& member : members) known = known || member.key == item.key();
        if (!known) return fail("unknown member `" + item.key() + "`");
    }
    for (const Member& member : members) {
        const std::string key(member.key);
        auto found = value.find(key);
        if (found == value.end()) {
            if (!member.required) continue;
            return fail("missing member `" + key + "`");
        }
        Status status = member.read(*found);
        // Prefixing the member's name builds a path through nested objects, as a bad colour inside
        // the window effects is reported under `color` and then under the window option.
        if (!status) return fail("`" + key + "`: " + status.error());
    }
    return Ok{};
}

// Both members are required, and they are filled in a local margin, so a half-read object never
// reaches the output.
Status read(const json& value, Margin& out) {
    Margin margin;
    Status status = read_members(
        value, {{"width", true, [&](const json& v) { return read(v, margin.width); }},
                {"height", true, [&](const json& v) { return read(v, margin.height); }}});
    if (!status) return status;
    out = margin;
    return Ok{};
}

Status read(const json& value, PreventOverflow& out) {
    if (value.is_boolean()) {
        out = value.get<bool>();
        return Ok{};
    }
    Margin margin;
    Status status = read(value, margin);
    // The margin reader's own message is replaced, since it would not mention that a boolean is
    // also accepted.
    if (!status) return fail("expected a boolean or an object with `width` and `height`");
    out = margin;
    return Ok{};
}

// Matches the text exactly, including case, against a table of names. A value that is not a string
// and a name that is not in the table end in the same message, and the output changes only on a
// match.
template <class Enum, std::size_t N>
Status read_name(const json& value, Enum& out,
                 const std::array<std::pair<std::string_view, Enum>, N>& names,
                 std::string_view expected) {
    if (value.is_string()) {
        // Borrows the string without copying it; asking for this reference throws on any other
        // type, so the check above must come first.
        const auto& text = value.get_ref<const std::string&>();
        for (const auto& [name, item] : names) {
            if (name == text) {
                out = item;
                return Ok{};
            }
        }
    }
    return fail("expected " + std::string(expected));
}

Status read(const json& value, Theme& out) {
    static constexpr std::array<std::pair<std::string_view, Theme>, 2> names{
        {{"light", Theme::Light}, {"dark", Theme::Dark}}};
    return read_name(value, out, names, "\"light\" or \"dark\"");
}

// These names are capitalised, unlike those of the other enumerations here, so "visible" is
// refused.
Status read(const json& value, TitleBarStyle& out) {
    static constexpr std::array<std::pair<std::string_view, TitleBarStyle>, 3> names{
        {{"Visible", TitleBarStyle::Visible},
         {"Transparent", TitleBarStyle::Transparent},
         {"Overlay", TitleBarStyle::Overlay}}};
    return read_name(value, out, names, "\"Visible\", \"Transparent\" or \"Overlay\"");
}

Status read(const json& value, BackgroundThrottling& out) {
    static constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3> names{
        {{"disabled", BackgroundThrottling::Disabled},
         {"suspend", BackgroundThrottling::Suspend},
         {"throttle", BackgroundThrottling::Throttle}}};
    return read_name(value, out, names, "\"disabled\", \"suspend\" or \"throttle\"");
}

Status read(const json& value, ScrollBarStyle& out) {
    static constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> names{
        {{"default", ScrollBarStyle::Default}, {"fluentOverlay", ScrollBarStyle::FluentOverlay}}};
    return read_name(value, out, names, "\"default\" or \"fluentOverlay\"");
}

// Both coordinates are required: {"x": 10} fails with the missing member `y`, and the output keeps
// its old value.
Status read(const json& value, Position& out) {
    Position position;
    Status status =
        read_members(value, {{"x", true, [&](const json& v) { return read(v, position.x); }},
                             {"y", true, [&](const json& v) { return read(v, position.y); }}});
    if (!status) return status;
    out = position;
    return Ok{};
}

std::optional<std::uint8_t> read_byte(const json& value) {
    const auto number = unsigned_integer(value);
    // Refuses 256 as well as negative and fractional numbers, so the cast below loses nothing.
    if (!number || *number > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

// Expects two digits, as its caller passes: "1e" gives 1 * 16 + 14 = 30, and "ff" gives the
// largest value, 255. Longer text would lose its upper bits in the final cast.
std::optional<std::uint8_t> hex_byte(std::string_view text) {
    unsigned result = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        result = result * 16 + digit;
    }
    return static_cast<std::uint8_t>(result);
}

// A colour is [red, green, blue, alpha] or the text "#rrggbb" / "#rrggbbaa".
Status read(const json& value, Color& out) {
    // Alpha starts at 255, so "#rrggbb" gives an opaque colour.
    std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
    bool valid = false;
    // The array form has no default for alpha: three numbers are refused.
    if (value.is_array() && value.size() == channels.size()) {
        valid = true;
        for (std::size_t i = 0; valid && i < channels.size(); ++i) {
            auto byte = read_byte(value[i]);
            valid = byte.has_value();
            if (byte) channels[i] = *byte;
        }
    } else if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        // Short forms such as "#fff" are refused. The length is tested first, so the front of an
        // empty string is never read.
        valid = (text.size() == 7 || text.size() == 9) && text.front() == '#';
        // Each channel's two digits start at 1 + 2 * i. Seven characters give starts 1, 3 and 5,
        // and nine add 7, so the index stays within the four channels. "#1e90ff" becomes 30, 144,
        // 255 with alpha 255.
        for (std::size_t i = 0; valid && 1 + 2 * i < text.size(); ++i) {
            auto byte = hex_byte(text.substr(1 + 2 * i, 2));
            valid = byte.has_value();
            if (byte) channels[i] = *byte;
        }
    }
    if (!valid) return fail("expected [red, green, blue, alpha] bytes or \"#rrggbb[aa]\"");
    // Reached only when every channel was read; a failure halfway has changed nothing but the
    // local array.
    out = Color{channels[0], channels[1], channels[2], channels[3]};
    return Ok{};
}

// Only the list of effects is required; state, radius and colour keep the defaults of the type
// when left out.
Status read(const json& value, WindowEffects& out) {
    WindowEffects effects;
    Status status = read_members(
        value, {{"effects", true, [&](const json& v) { return read(v, effects.effects); }},
                {"state", false, [&](const json& v) { return read(v, effects.state); }},
                {"radius", false, [&](const json& v) { return read(v, effects.radius); }},
                {"color", false, [&](const json& v) { return read(v, effects.color); }}});
    if (!status) return status;
    out = std::move(effects);
    return Ok{};
}

Status read(const json& value, std::array<std::uint8_t, 16>& out) {
    std::array<std::uint8_t, 16> bytes{};
    // The length must be exactly 16: shorter arrays are not padded and longer ones are not cut.
    bool valid = value.is_array() && value.size() == bytes.size();
    for (std::size_t i = 0; valid && i < bytes.size(); ++i) {
        auto byte = read_byte(value[i]);
        valid = byte.has_value();
        if (byte) bytes[i] = *byte;
    }
    if (!valid) return fail("expected an array of 16 bytes");
    out = bytes;
    return Ok{};
}

// A proxy address must be an absolute URL; the record keeps the text as written.
Status read_proxy_url(const json& value, WindowRecord& record) {
    // This option has its own reader because the plain string reader would accept text that is not
    // a URL. Null clears the address, as for other optional values.
    if (value.is_null()) {
        record.proxy_url.reset();
        return Ok{};
    }
    // The type test comes first because taking the string reference from another type would throw.
    if (!value.is_string() || !Url::parse(value.get_ref<const std::string&>())) {
        return fail("expected an absolute URL");
    }
    record.proxy_url = value.get<std::string>();
    return Ok{};
}

template <auto Field>
Status read_field(const json& value, WindowRecord& record) {
    // The field's type selects the overload. The output is a non-const reference, so it must match
    // exactly and no conversion can pick the wrong reader. Having the field as a template argument
    // gives each option a plain function whose address fits in the key table.
    return read(value, record.*Field);
}

// One row of the option table. Unused alias slots stay empty, and an option with special rules can
// name its own function in place of the generic field reader.
struct Key {
    std::string_view name;
    std::array<std::string_view, 2> aliases;
    Status (*read)(const json&, WindowRecord&);
};

using R = WindowRecord;
// The window-option keys in their declared order, with the other spellings each accepts.
constexpr std::array k_keys{
    Key{"label", {}, read_field<&R::label>},
    Key{"create", {}, read_field<&R::create>},
    Key{"url", {}, read_field<&R::url>},
    Key{"userAgent", {"user-agent"}, read_field<&R::user_agent>},
    Key{"dragDropEnabled", {"drag-drop-enabled"}, read_field<&R::drag_drop_enabled>},
    Key{"center", {}, read_field<&R::center>},
    Key{"x", {}, read_field<&R::x>},
    Key{"y", {}, read_field<&R::y>},
    Key{"width", {}, read_field<&R::width>},
    Key{"height", {}, read_field<&R::height>},
    Key{"minWidth", {"min-width"}, read_field<&R::min_width>},
    Key{"minHeight", {"min-height"}, read_field<&R::min_height>},
    Key{"maxWidth", {"max-width"}, read_field<&R::max_width>},
    Key{"maxHeight", {"max-height"}, read_field<&R::max_height>},
    Key{"preventOverflow", {"prevent-overflow"}, read_field<&R::prevent_overflow>},
    Key{"resizable", {}, read_field<&R::resizable>},
    Key{"maximizable", {}, read_field<&R::maximizable>},
    Key{"minimizable", {}, read_field<&R::minimizable>},
    Key{"closable", {}, read_field<&R::closable>},
    Key{"title", {}, read_field<&R::title>},
    Key{"fullscreen", {}, read_field<&R::fullscreen>},
    Key{"focus", {}, read_field<&R::focus>},
    Key{"focusable", {}, read_field<&R::focusable>},
    Key{"transparent", {}, read_field<&R::transparent>},
    Key{"maximized", {}, read_field<&R::maximized>},
    Key{"visible", {}, read_field<&R::visible>},
    Key{"decorations", {}, read_field<&R::decorations>},
    Key{"alwaysOnBottom", {"always-on-bottom"}, read_field<&R::always_on_bottom>},
    Key{"alwaysOnTop", {"always-on-top"}, read_field<&R::always_on_top>},
    Key{"visibleOnAllWorkspaces",
        {"visible-on-all-workspaces"},
        read_field<&R::visible_on_all_workspaces>},
    Key{"contentProtected", {"content-protected"}, read_field<&R::content_protected>},
    Key{"skipTaskbar", {"skip-taskbar"}, read_field<&R::skip_taskbar>},
    Key{"windowClassname", {}, read_field<&R::window_classname>},
    Key{"theme", {}, read_field<&R::theme>},
    Key{"titleBarStyle", {"title-bar-style"}, read_field<&R::title_bar_style>},
    Key{"trafficLightPosition", {"traffic-light-position"}, read_field<&R::traffic_light_position>},
    Key{"hiddenTitle", {"hidden-title"}, read_field<&R::hidden_title>},
    Key{"acceptFirstMouse", {"accept-first-mouse"}, read_field<&R::accept_first_mouse>},
    Key{"tabbingIdentifier", {"tabbing-identifier"}, read_field<&R::tabbing_identifier>},
    Key{"additionalBrowserArgs",
        {"additional-browser-args"},
        read_field<&R::additional_browser_args>},
    Key{"shadow", {}, read_field<&R::shadow>},
    Key{"windowEffects", {"window-effects"}, read_field<&R::window_effects>},
    Key{"incognito", {}, read_field<&R::incognito>},
    Key{"parent", {}, read_field<&R::parent>},
    Key{"proxyUrl", {"proxy-url"}, read_proxy_url},
    Key{"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, read_field<&R::zoom_hotkeys_enabled>},
    Key{"browserExtensionsEnabled",
        {"browser-extensions-enabled"},
        read_field<&R::browser_extensions_enabled>},
    Key{"useHttpsScheme", {"use-https-scheme"}, read_field<&R::use_https_scheme>},
    Key{"devtools", {}, read_field<&R::devtools>},
    Key{"backgroundColor", {"background-color"}, read_field<&R::background_color>},
    Key{"backgroundThrottling", {"background-throttling"}, read_field<&R::background_throttling>},
    Key{"javascriptDisabled", {"javascript-disabled"}, read_field<&R::javascript_disabled>},
    Key{"allowLinkPreview", {"allow-link-preview"}, read_field<&R::allow_link_preview>},
    Key{"disableInputAccessoryView",
        {"disable-input-accessory-view", "disable_input_accessory_view"},
        read_field<&R::disable_input_accessory_view>},
    Key{"dataDirectory", {"data-directory"}, read_field<&R::data_directory>},
    Key{"dataStoreIdentifier", {"data-store-identifier"}, read_field<&R::data_store_identifier>},
    Key{"scrollBarStyle", {"scroll-bar-style"}, read_field<&R::scroll_bar_style>},
};

// The result points into the key table, which the caller relies on to work out the entry's index.
// Spellings are compared exactly, so "minwidth" matches neither "minWidth" nor "min-width".
const Key* find_key(std::string_view spelling) {
    for (const Key& key : k_keys) {
        if (key.name == spelling) return &key;
        for (std::string_view alias : key.aliases) {
            // Without the test for empty aliases, an empty option name would match the first entry
            // that has a free slot, "label".
            if (!alias.empty() && alias == spelling) return &key;
        }
    }
    return nullptr;
}

}  // namespace

Result<WindowRecord> window_record_from_json(const nlohmann::json& object) {
    if (!object.is_object()) return fail("a window record must be a JSON object");
    WindowRecord record;
    // One flag for each table entry, not for each spelling. A JSON object holds a given name once,
    // so what this catches is one option under two spellings, such as "minWidth" together with
    // "min-width".
    std::array<bool, k_keys.size()> seen{};
    for (auto item = object.begin(); item != object.end(); ++item) {
        const std::string& spelling = item.key();
        const Key* key = find_key(spelling);
        if (key == nullptr) return fail("unknown window option `" + spelling + "`");
        // The distance from the start of the table is the entry's index: 0 for "label", 2 for
        // "url".
        auto index = static_cast<std::size_t>(key - k_keys.data());
        // Names the option by its main spelling, whichever one came second, while the message for
        // a wrong value below repeats the spelling that was written.
        if (seen[index]) return fail("duplicate window option `" + std::string(key->name) + "`");
        seen[index] = true;
        // Values go straight into the local record. On a failure that record is dropped, so the
        // caller never receives one that is partly filled.
        Status status = key->read(item.value(), record);
        if (!status) {
            return fail("invalid value for window option `" + spelling + "`: " + status.error());
        }
    }
    return record;
}

}  // namespace velmora::manifest
