#pragma once
// The command layer. A plugin lists its commands in one table, one line each:
//
//     command<listen>("listen", ByDefault::Allowed),  // runs on the event-loop thread
//     command<open_url>("open_url", Runs::OnWorker, ByDefault::Allowed),
//     command<echo>("echo", BodyForm::JsonText),
//
// A line says where its handler runs, whether the plugin's default permission set allows it (the
// compiled-in manifests say the same, and a unit test holds the two together) and whether large
// JSON arguments reach it as their text; each is left out where it is the first value.
//
// where a handler is one function `Result<Json> f(CommandContext&, Args)` (or `Result<Bytes>`
// for a raw reply) and `Args` is a struct whose `keys` table names how each member is read:
//
//     struct ListenArgs {
//         std::string event;
//         std::uint32_t handler;
//         static constexpr auto keys = std::tuple{field("event", &ListenArgs::event),
//                                                 field("handler", &ListenArgs::handler)};
//     };
//
// A text, a u32 or a list of texts is read as its member's type says; any other reader is named
// as a third argument: `field("handler", &ListenArgs::handler, as_channel_id)`.
// The arguments are read before the handler runs; the first that cannot be read answers the
// call with its text, and the handler is never called.
//
// A handler that answers later, after work on a worker thread, say, has the form
// `void f(std::shared_ptr<CommandContext>, Args)` and answers through the context's responder.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/arguments.hpp"
#include "bridge/message.hpp"
#include "shell/command_context.hpp"
#include "support/result.hpp"

namespace velmora::shell {

using bridge::Json;

enum class Runs { OnEventLoop, OnWorker };

// Whether the plugin's default permission set allows the command.
enum class ByDefault { NotAllowed, Allowed };

// How a call's JSON arguments reach the handler. JsonText: large ones as the page's own text,
// checked but not parsed (Router::keep_json_text), for a command that only hands them on; small
// ones still arrive parsed.
enum class BodyForm { Parsed, JsonText };

// One line of a command table.
struct Command {
    std::string_view name;
    Runs runs = Runs::OnEventLoop;
    ByDefault by_default = ByDefault::NotAllowed;
    BodyForm body = BodyForm::Parsed;
    // Reads the arguments, calls the handler and answers the call.
    std::function<void(CommandContext&, const bridge::Body& args)> run;
};

// A required member: missing or of the wrong type fails the call.
template <class Args, class T>
struct Field {
    std::string_view key;
    T Args::*member;
    bridge::ValueReader<T> reader;
};

// A member that may be missing or null.
template <class Args, class T>
struct OptionalField {
    std::string_view key;
    std::optional<T> Args::*member;
    bridge::ValueReader<T> reader;
};

// Any JSON value, null when missing (an event's payload, say).
template <class Args>
struct AnyField {
    std::string_view key;
    Json Args::*member;
};

// The reader a member's type names by itself; other types, and members read another way (a
// channel id is a u32 too), name their reader.
template <class T>
struct DefaultReader;
template <>
struct DefaultReader<std::string> {
    static constexpr bridge::ValueReader<std::string> reader = bridge::as_string;
};
template <>
struct DefaultReader<std::uint32_t> {
    static constexpr bridge::ValueReader<std::uint32_t> reader = bridge::as_u32;
};
template <>
struct DefaultReader<std::vector<std::string>> {
    static constexpr bridge::ValueReader<std::vector<std::string>> reader = bridge::as_string_array;
};

template <class Args, class T>
constexpr Field<Args, T> field(std::string_view key, T Args::*member,
                               bridge::ValueReader<T> reader = DefaultReader<T>::reader) {
    return {key, member, reader};
}
template <class Args, class T>
constexpr OptionalField<Args, T> optional_field(
    std::string_view key, std::optional<T> Args::*member,
    bridge::ValueReader<T> reader = DefaultReader<T>::reader) {
    return {key, member, reader};
}
template <class Args>
constexpr AnyField<Args> any_field(std::string_view key, Json Args::*member) {
    return {key, member};
}

// A command without arguments.
struct NoArgs {
    static constexpr std::tuple<> keys{};
};

namespace detail {

template <class Args, class T>
Status read_into(Args& args, const Field<Args, T>& f, const bridge::Body& body,
                 std::string_view command) {
    Result<T> value = bridge::read_argument(body, command, f.key, f.reader);
    if (!value) return Failure{value.error()};
    args.*f.member = std::move(value).value();
    return Ok{};
}

template <class Args, class T>
Status read_into(Args& args, const OptionalField<Args, T>& f, const bridge::Body& body,
                 std::string_view command) {
    Result<std::optional<T>> value = bridge::read_optional_argument(body, command, f.key, f.reader);
    if (!value) return Failure{value.error()};
    args.*f.member = std::move(value).value();
    return Ok{};
}

template <class Args>
Status read_into(Args& args, const AnyField<Args>& f, const bridge::Body& body,
                 std::string_view command) {
    Result<std::optional<Json>> value =
        bridge::read_optional_argument<Json>(body, command, f.key, bridge::as_any);
    if (!value) return Failure{value.error()};
    args.*f.member = value->value_or(Json());
    return Ok{};
}

template <class T>
struct HandlerTraits;
template <class R, class A>
struct HandlerTraits<R (*)(CommandContext&, A)> {
    using Args = std::decay_t<A>;
    using Reply = R;
};
template <class R, class S, class A>
struct HandlerTraits<R (*)(S&, CommandContext&, A)> {
    using State = S;
    using Args = std::decay_t<A>;
    using Reply = R;
};
template <class A>
struct HandlerTraits<void (*)(std::shared_ptr<CommandContext>, A)> {
    using Args = std::decay_t<A>;
    using Reply = void;
};

}  // namespace detail

// Answers a call with a handler's result.
inline void answer(bridge::Responder& responder, Result<Json> result) {
    if (result) {
        responder.resolve(*result);
    } else {
        responder.reject(result.error());
    }
}
inline void answer(bridge::Responder& responder, Result<bridge::Bytes> result) {
    if (result) {
        responder.resolve_raw(std::move(result).value());
    } else {
        responder.reject(result.error());
    }
}

// Reads `Args` from a call's arguments through its key table, in the table's order.
template <class Args>
Result<Args> read_arguments(const bridge::Body& body, std::string_view command) {
    Args args{};
    Status status = Ok{};
    std::apply(
        [&](const auto&... fields) {
            // Stops at the first failure: later members are not read.
            ((status = status ? detail::read_into(args, fields, body, command) : status), ...);
        },
        Args::keys);
    if (!status) return Failure{status.error()};
    return args;
}

// A table line's run: reads the call's arguments, then hands them to `then`; the first that
// cannot be read answers the call with its text.
template <class Args, class Then>
auto reading_arguments(Then then) {
    return [then = std::move(then)](CommandContext& context, const bridge::Body& body) {
        Result<Args> args = read_arguments<Args>(body, context.command());
        if (!args) {
            context.responder().reject(args.error());
            return;
        }
        then(context, std::move(args).value());
    };
}

namespace detail {

inline void set(Command& line, Runs runs) {
    line.runs = runs;
}
inline void set(Command& line, ByDefault by_default) {
    line.by_default = by_default;
}
inline void set(Command& line, BodyForm body) {
    line.body = body;
}

template <class T>
concept LineOption =
    std::same_as<T, Runs> || std::same_as<T, ByDefault> || std::same_as<T, BodyForm>;

template <class... Options>
Command line(std::string_view name, std::function<void(CommandContext&, const bridge::Body&)> run,
             Options... options) {
    Command command{name, Runs::OnEventLoop, ByDefault::NotAllowed, BodyForm::Parsed,
                    std::move(run)};
    (set(command, options), ...);
    return command;
}

}  // namespace detail

// One table line for `handler`, its argument struct deduced from the handler's signature.
template <auto handler, detail::LineOption... Options>
Command command(std::string_view name, Options... options) {
    using Traits = detail::HandlerTraits<decltype(handler)>;
    using Args = typename Traits::Args;
    return detail::line(name, reading_arguments<Args>([](CommandContext& context, Args args) {
                            if constexpr (std::is_void_v<typename Traits::Reply>) {
                                handler(std::make_shared<CommandContext>(std::move(context)),
                                        std::move(args));
                            } else {
                                answer(context.responder(), handler(context, std::move(args)));
                            }
                        }),
                        options...);
}

// The same for a handler `f(State&, CommandContext&, Args)` of a plugin that holds state: the line
// shares `state` with the plugin's other lines and its lifecycle hooks.
template <auto handler, detail::LineOption... Options>
Command command(std::string_view name,
                std::shared_ptr<typename detail::HandlerTraits<decltype(handler)>::State> state,
                Options... options) {
    using Args = typename detail::HandlerTraits<decltype(handler)>::Args;
    return detail::line(name, reading_arguments<Args>([state](CommandContext& context, Args args) {
                            answer(context.responder(), handler(*state, context, std::move(args)));
                        }),
                        options...);
}

using CommandTable = std::vector<Command>;

}  // namespace velmora::shell
