/*
 * Overload resolution does the work here: window_record_to_json supplies each key, put decides
 * whether the member is written, and a json_of overload chosen by the field's type gives the value
 * its JSON form. An optional is unwrapped by put, so json_of sees only the contained value.
 * Nothing is shared between calls, and each one builds a new JSON value. Keys and enum words have
 * to be ones the reader accepts, since the fuzz target traps when the written text does not read
 * back as an equal record.
 */
#pragma once
// Writes a window record back as the JSON object the reader takes, in camelCase, leaving out
// the options that are unset. It is written apart from the reader so that a round trip through
// it can catch a value the reader takes one way and keeps another.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "manifest/window_record.hpp"

namespace velmora::fuzz {

// Position alone tells the channels apart, so the order red, green, blue, alpha must match what
// the reader expects.
inline nlohmann::json json_of(const manifest::Color& color) {
    return nlohmann::json::array({color.red, color.green, color.blue, color.alpha});
}

inline nlohmann::json json_of(const manifest::Margin& margin) {
    // Each inner pair starts with a string, so nlohmann builds an object and not an array of
    // pairs: 10 by 20 gives {"width":10,"height":20}.
    return {{"width", margin.width}, {"height", margin.height}};
}

inline nlohmann::json json_of(const manifest::PreventOverflow& overflow) {
    // get_if yields null when the variant holds a margin, so a flag becomes a bare true or false
    // and a margin becomes an object.
    if (const bool* flag = std::get_if<bool>(&overflow)) return *flag;
    return json_of(std::get<manifest::Margin>(overflow));
}

inline nlohmann::json json_of(const manifest::Position& position) {
    return {{"x", position.x}, {"y", position.y}};
}

inline nlohmann::json json_of(const manifest::WindowEffects& effects) {
    // The effects member is written even when it is empty, while the three below appear only when
    // set. Its conversion is left to nlohmann, not to a json_of overload.
    nlohmann::json object{{"effects", effects.effects}};
    if (effects.state) object["state"] = *effects.state;
    if (effects.radius) object["radius"] = *effects.radius;
    if (effects.color) object["color"] = json_of(*effects.color);
    return object;
}

inline nlohmann::json json_of(const std::string& text) {
    return text;
}
// A finite double comes back from dump and parse unchanged, because nlohmann writes enough digits.
// A field of type int could not use this overload: double and bool would be equally good matches
// and the call would be ambiguous.
inline nlohmann::json json_of(double number) {
    return number;
}
// A bare const char* would land here and not in the string overload, since pointer to bool is a
// standard conversion and wins over constructing a std::string.
inline nlohmann::json json_of(bool flag) {
    return flag;
}

// Whatever is not Light is written as "dark", so a further enumerator would need its own word
// here.
inline nlohmann::json json_of(manifest::Theme theme) {
    return theme == manifest::Theme::Light ? "light" : "dark";
}

inline nlohmann::json json_of(manifest::TitleBarStyle style) {
    switch (style) {
        case manifest::TitleBarStyle::Visible:
            return "Visible";
        case manifest::TitleBarStyle::Transparent:
            return "Transparent";
        case manifest::TitleBarStyle::Overlay:
            return "Overlay";
    }
    // Reached only by a value outside the enumerators above; it is written as null, not as a
    // style.
    return nullptr;
}

inline nlohmann::json json_of(manifest::BackgroundThrottling throttling) {
    switch (throttling) {
        case manifest::BackgroundThrottling::Disabled:
            return "disabled";
        case manifest::BackgroundThrottling::Suspend:
            return "suspend";
        case manifest::BackgroundThrottling::Throttle:
            return "throttle";
    }
    return nullptr;
}

inline nlohmann::json json_of(manifest::ScrollBarStyle style) {
    return style == manifest::ScrollBarStyle::Default ? "default" : "fluentOverlay";
}

// Gives a JSON array of 16 numbers from 0 to 255, not a string or a binary value.
inline nlohmann::json json_of(const std::array<std::uint8_t, 16>& bytes) {
    return bytes;
}

// Chosen for optionals because it is more specialised than the overload below. An unset value adds
// no key at all, not even a null. The json_of overloads must stay declared above these templates:
// argument-dependent lookup does not search this namespace for the manifest or standard types.
template <class T>
void put(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = json_of(*value);
}

// Writes the key unconditionally, so false, zero and the empty string appear in the text too.
template <class T>
void put(nlohmann::json& object, const char* key, const T& value) {
    object[key] = json_of(value);
}

// A field that the reader fills and equality compares has to be listed here, or its value is lost
// on the way and the round trip fails. The order of the calls does not affect the text, as
// nlohmann::json keeps its keys sorted.
inline nlohmann::json window_record_to_json(const manifest::WindowRecord& r) {
    nlohmann::json o = nlohmann::json::object();
    put(o, "label", r.label);
    put(o, "create", r.create);
    put(o, "url", r.url.value);
    put(o, "userAgent", r.user_agent);
    put(o, "dragDropEnabled", r.drag_drop_enabled);
    put(o, "center", r.center);
    put(o, "x", r.x);
    put(o, "y", r.y);
    put(o, "width", r.width);
    put(o, "height", r.height);
    put(o, "minWidth", r.min_width);
    put(o, "minHeight", r.min_height);
    put(o, "maxWidth", r.max_width);
    put(o, "maxHeight", r.max_height);
    put(o, "preventOverflow", r.prevent_overflow);
    put(o, "resizable", r.resizable);
    put(o, "maximizable", r.maximizable);
    put(o, "minimizable", r.minimizable);
    put(o, "closable", r.closable);
    put(o, "title", r.title);
    put(o, "fullscreen", r.fullscreen);
    put(o, "focus", r.focus);
    put(o, "focusable", r.focusable);
    put(o, "transparent", r.transparent);
    put(o, "maximized", r.maximized);
    put(o, "visible", r.visible);
    put(o, "decorations", r.decorations);
    put(o, "alwaysOnBottom", r.always_on_bottom);
    put(o, "alwaysOnTop", r.always_on_top);
    put(o, "visibleOnAllWorkspaces", r.visible_on_all_workspaces);
    put(o, "contentProtected", r.content_protected);
    put(o, "skipTaskbar", r.skip_taskbar);
    put(o, "windowClassname", r.window_classname);
    put(o, "theme", r.theme);
    put(o, "titleBarStyle", r.title_bar_style);
    put(o, "trafficLightPosition", r.traffic_light_position);
    put(o, "hiddenTitle", r.hidden_title);
    put(o, "acceptFirstMouse", r.accept_first_mouse);
    put(o, "tabbingIdentifier", r.tabbing_identifier);
    put(o, "additionalBrowserArgs", r.additional_browser_args);
    put(o, "shadow", r.shadow);
    put(o, "windowEffects", r.window_effects);
    put(o, "incognito", r.incognito);
    put(o, "parent", r.parent);
    put(o, "proxyUrl", r.proxy_url);
    put(o, "zoomHotkeysEnabled", r.zoom_hotkeys_enabled);
    put(o, "browserExtensionsEnabled", r.browser_extensions_enabled);
    put(o, "useHttpsScheme", r.use_https_scheme);
    put(o, "devtools", r.devtools);
    put(o, "backgroundColor", r.background_color);
    put(o, "backgroundThrottling", r.background_throttling);
    put(o, "javascriptDisabled", r.javascript_disabled);
    put(o, "allowLinkPreview", r.allow_link_preview);
    put(o, "disableInputAccessoryView", r.disable_input_accessory_view);
    put(o, "dataDirectory", r.data_directory);
    put(o, "dataStoreIdentifier", r.data_store_identifier);
    put(o, "scrollBarStyle", r.scroll_bar_style);
    return o;
}

}  // namespace velmora::fuzz
